// The text of an expression the user typed, made ready to be put inside another: the debugger
// evaluates `container := (expression)` or compiles `{|| expression}`, and a line comment at
// the end of the expression would swallow the closing parenthesis or brace.
#pragma once

#include <string>

namespace orldbg::cli {

// The expression without a line comment at its end (`// ...` or `&& ...` outside of a text),
// and without the blanks before it. A block comment closes itself and stays.
std::string withoutTrailingComment(const std::string& expression);

}  // namespace orldbg::cli
