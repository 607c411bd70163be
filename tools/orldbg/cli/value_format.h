// How orldbg writes values: one line per value in its display style; an array or an object
// shows one level of its elements or members, nested ones by their short text.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "orldapi/orldapi.h"

namespace orldbg::cli {

// Elements or members shown inline before "..." (`expand` pages through the rest).
inline constexpr long kInlineElements = 10;

// Characters of a text shown before it is cut.
inline constexpr std::size_t kLongestText = 500;

// A text in double quotes, control characters escaped (\n, \x00), cut after kLongestText.
std::string quotedText(const std::string& text);
// The value of the variable as one line: texts in quotes in the default style, arrays as
// "{a, b, ...}", objects as "Object of Class X {member = value, ...}".
std::string formatValue(orl::DBGVariable& variable);
// The value without opening arrays or objects.
std::string formatShortValue(const orl::DBGVariable& variable);
// The elements or members of an array or object variable, each able to be read further.
std::optional<orl::VariableVector> readElements(orl::DBGVariable& variable);
// Elements first..first+count-1 of an array variable (nested ones too).
std::optional<orl::VariableVector> arrayElements(orl::DBGVariable& array, long first, long count);
// Sets the display style a `p/x`-like modifier names ("x" hexadecimal, "b" bits, "d"
// decomposed, "l" localized) when the variable's type offers it; answers whether it did.
bool applyDisplayStyle(orl::DBGVariable& variable, const std::string& modifier);
// "name = value".
std::string formatNamed(orl::DBGVariable& variable);
// One source line as `list` and the stop report write it; "=>" marks the current line.
std::string sourceListingLine(long number, const std::string& text, bool current);

}  // namespace orldbg::cli
