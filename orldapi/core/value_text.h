// The one place where values are written as text and read back from text, by type letter:
//   "U" NIL           "L" .T. / .F.         "N" decimal number     "D" yyyymmdd
//   "C" the characters, unquoted            "O" the class name
//   "A" {e1, e2, ...} with nested arrays in braces and character elements in a delimiter
//       they do not contain: "...", else '...', else [...] (adjacent pieces for a text
//       that holds all three closing characters), so the text reads back the same
//   "B" the code block's source text
#pragma once

#include <cstddef>
#include <optional>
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

// Bounds on what one array text may decode to: its elements at every depth, and an estimate
// of the memory they take (a Value each, an array's shared storage, the bytes of texts too
// long for a Value's own buffer).
struct ArrayTextLimits {
    std::size_t maxElements = static_cast<std::size_t>(-1);
    std::size_t maxBytes = static_cast<std::size_t>(-1);
};

// textToValue(text, "A") within the limits; nullopt when the text decodes to more.
ORLDAPI_API std::optional<Value> textToArrayWithin(const std::string& text,
                                                   const ArrayTextLimits& limits);

// A finite number in plain decimal digits, never in exponent form: the digits numberToText
// gives, with the point moved as the exponent says ("1e+20" is "100000000000000000000",
// "1.5e-07" is "0.00000015"). "" for NaN and the infinities, which have no such text.
ORLDAPI_API std::string numberToPlainText(double number);

// The value's text by the C++ global locale (the one a front end sets with
// std::locale::global): numbers with its decimal point and digit grouping, dates in its "%x"
// form, logicals by its true and false names; every other value as valueToText writes it.
ORLDAPI_API std::string valueToLocalizedText(const Value& value);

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
