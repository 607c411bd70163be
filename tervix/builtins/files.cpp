// File built-ins: File, MemoRead, MemoWrit, FErase. Failures are answers, not errors; a name
// that cannot be a file name (it holds Chr(0)) is a "file error" (file_name.h).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "tervix/builtins/builtins.h"
#include "tervix/builtins/file_name.h"

namespace tvx {
namespace {

Value fileF(NativeContext& c) {
    std::error_code ec;
    return Value::logical(std::filesystem::exists(pathArg(c, 1), ec));
}

// MemoRead(name): the file's bytes; "" when it cannot be read (missing, a folder, ...).
Value memoRead(NativeContext& c) {
    const std::string name = pathArg(c, 1);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(name, ec)) return c.newText("");
    const auto size = std::filesystem::file_size(name, ec);
    if (ec) return c.newText("");
    c.checkTextLength(static_cast<double>(size));
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(name.c_str(), "rb"), &std::fclose);
    if (!f) return c.newText("");
    std::string data;
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) {
        data.append(buf, n);
        c.checkTextLength(static_cast<double>(data.size()));
    }
    if (std::ferror(f.get())) return c.newText("");
    return c.newText(data);
}

Value memoWrit(NativeContext& c) {
    std::ofstream out(pathArg(c, 1), std::ios::binary | std::ios::trunc);
    if (!out) return Value::logical(false);
    const std::string_view data = c.text(2);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    out.close();
    return Value::logical(static_cast<bool>(out));
}

Value fErase(NativeContext& c) {
    return Value::number(std::remove(pathArg(c, 1).c_str()) == 0 ? 0 : -1);
}

}  // namespace

void addFileBuiltins(NativeTable& t) {
    t.add("FILE", fileF);
    t.add("MEMOREAD", memoRead);
    t.add("MEMOWRIT", memoWrit);
    t.add("FERASE", fErase);
}

}  // namespace tvx
