/*
 * Turns Tervix texts into path strings: pathArg fetches the argument, and pathFromText copies it
 * or raises when it holds NUL.
 */
#include "tervix/builtins/file_name.h"

#include "tervix/errors.h"

namespace tvx {

std::string pathFromText(const NativeContext& c, std::string_view name) {
    if (name.find('\0') != std::string_view::npos)
        c.raise(ErrorCode::File, "file error: the file name holds Chr(0)");
    return std::string(name);
}

std::string pathArg(const NativeContext& c, std::uint32_t n) { return pathFromText(c, c.text(n)); }

}  // namespace tvx
