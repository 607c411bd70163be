// 32-bit numbers as hexadecimal and binary digit texts and back, and TRANSFORMBIN, the general
// converter between binary data (byte strings) and digit texts.
//
// Numbers are taken as their 32-bit two's-complement form: a number outside 32 bits counts
// modulo 2^32, a fraction is cut off, and anything that is not a finite number counts as 0.
// The readers give the unsigned 32-bit value (0 to 4294967295).
#pragma once

#include <string>

#include "orldapi/core/value.h"

namespace orl {

// The value of a hexadecimal digit text (either case). A character that is not a digit
// subtracts its place value, as if it were the digit -1. Only the last eight characters
// count: the places above them are multiples of 2^32. An empty text or a non-text gives 0.
ORLDAPI_API double HEXSTRTOINT(const Value& text);

// Exactly eight upper-case hexadecimal digits, the most significant first; -1 gives "FFFFFFFF".
ORLDAPI_API std::string INTTOHEXSTR(const Value& number);

// Exactly 32 characters "0" and "1", the most significant bit first.
ORLDAPI_API std::string INTTOBINSTR(const Value& number);

// The number whose bits are the "1" characters of a 32-character text, the most significant
// first; any other character leaves its bit clear. A shorter text is read as if padded on
// the left with "0"; of a longer one the first 32 characters count.
ORLDAPI_API double BINSTRTOINT(const Value& text);

// Converts a number (its four bytes, least significant first) or binary data as the format
// text says: its first character is the letter, "H" data to hexadecimal text, "B" data to
// bit text, "X" hexadecimal text to data, "N" bit text to data; characters 2 to 6 give the
// minimum width; a last "*" reverses the byte order first. An unknown letter, a value that is
// neither number nor text, or a format that is no text give "".
ORLDAPI_API std::string TRANSFORMBIN(const Value& value, const Value& format);

}  // namespace orl
