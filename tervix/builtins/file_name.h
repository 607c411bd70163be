// Tervix texts that name files. A text may hold any byte, NUL included, while the operating
// system's names end at the first NUL: "victim.txt" + Chr(0) + ".bak" would reach
// "victim.txt". Every built-in that turns a text into a path takes it through here, and a
// name holding NUL is refused with a "file error" instead of naming another file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tervix/builtins/builtins.h"

namespace tvx {

// `name` as a path; raises "file error" (BASE, genCode 11) for the current built-in when it
// holds NUL.
std::string pathFromText(const NativeContext& c, std::string_view name);

// Argument n (a text, else "argument error") as a path.
std::string pathArg(const NativeContext& c, std::uint32_t n);

}  // namespace tvx
