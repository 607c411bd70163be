// The one place where values are written as text and read back from text, by type letter:
//   "U" NIL           "L" .T. / .F.         "N" decimal number     "D" yyyymmdd
//   "C" the characters, unquoted            "O" the class name
//   "A" {e1, e2, ...} with character elements in double quotes and nested arrays in braces
//   "B" the code block's source text
#pragma once

#include <string>

#include "orldapi/core/value.h"

namespace orl {

// A number's text: whole numbers without a decimal point, others with the
// shortest digits that read back to the same double.
ORLDAPI_API std::string numberToText(double number);

// The value's text form (the value-to-text serialisation).
ORLDAPI_API std::string valueToText(const Value& value);

// The value that a value text stands for, given its type letter (the
// text-to-value conversion). Unknown letters and "M" give the text itself;
// a text that does not read as the letter's type gives that type's neutral
// value (0, false, the empty date, NIL).
ORLDAPI_API Value textToValue(const std::string& text, const std::string& typeLetter);

// Reads the leading decimal number of a text as the language's Val() does:
// blanks before it are skipped, reading stops at the first character that
// cannot continue the number, a text without digits gives 0.
ORLDAPI_API double parseNumber(const std::string& text);

// Blanks (spaces, tabs, line ends) trimmed at both ends / at the left / at the right.
ORLDAPI_API std::string trim(const std::string& text);
ORLDAPI_API std::string trimLeft(const std::string& text);
ORLDAPI_API std::string trimRight(const std::string& text);
ORLDAPI_API std::string upper(const std::string& text);
ORLDAPI_API std::string lower(const std::string& text);

}  // namespace orl
