#include "tervix/source_file.h"

#include <cstdio>
#include <filesystem>
#include <memory>

namespace tvx {

SourceText readSourceFile(const std::string& path) {
    SourceText s;
    std::error_code ec;
    // A folder opens as a stream on some systems and then fails at the first read: refuse it
    // by name first.
    if (std::filesystem::is_directory(path, ec)) {
        s.error = "cannot read the file";
        return s;
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!f) {
        s.error = "cannot read the file";
        return s;
    }
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) {
        if (s.text.size() + n > kMaxSourceBytes) {
            s.text.clear();
            s.error = "file too large (a source may hold at most 64 MiB)";
            return s;
        }
        s.text.append(buf, n);
    }
    if (std::ferror(f.get())) {
        s.text.clear();
        s.error = "cannot read the file";
    }
    return s;
}

}  // namespace tvx
