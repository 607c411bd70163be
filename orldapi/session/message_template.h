// Breakpoint message templates: texts with debuggee expressions between "%" characters,
// expanded by having the stopped debuggee evaluate each expression.
#pragma once

#include <string>

#include "orldapi/core/value.h"

namespace orl {

// The text every template that cannot be expanded gives: a "%" without its partner, a
// template that is no text, or a failure inside the library while evaluating.
inline constexpr const char* kInvalidBreakpointMessage = "(INVALID BREAKPOINT MESSAGE)";

// Expands a message template: "%expression%" becomes the debuggee's value text of the
// expression (an error in the debuggee becomes "(" + its description + ")"), and "%%"
// outside an expression stands for one "%".
ORLDAPI_API std::string PARSEMSGSTRING(const Value& messageTemplate);

}  // namespace orl
