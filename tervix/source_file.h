// Reading a program's source file. A name that is no readable regular file (missing, a
// folder, no permission) is "cannot read the file"; a source longer than kMaxSourceBytes is
// "file too large", read no further, so that a device such as /dev/zero or a huge file given
// by mistake ends as a compile error instead of filling memory.
#pragma once

#include <cstddef>
#include <string>

namespace tvx {

// 64 MiB: a hundred times the largest hand-written or generated program we know of, and
// small enough that compiling it stays within the memory of any machine the runtime runs on.
inline constexpr std::size_t kMaxSourceBytes = std::size_t{64} << 20;

struct SourceText {
    std::string text;
    std::string error;  // empty when the file was read
};

SourceText readSourceFile(const std::string& path);

}  // namespace tvx
