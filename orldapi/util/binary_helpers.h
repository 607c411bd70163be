// Helpers of the number conversions that stay inside the library: byte-order reversal, the
// modulo with the sign of the divisor, and the 32-bit form of a number.
#pragma once

#include <cstdint>
#include <string>

#include "orldapi/core/value.h"

namespace orl {

// The text cut into groups of groupLength characters, the groups written in reverse order.
// A last, shorter group moves as a group of its own; a length below 1 leaves the text as it is.
std::string SWAPBYTE(const std::string& text, long groupLength);

// a modulo b with the sign of b; a itself when b is 0.
double MOD(double a, double b);

// The 32-bit two's-complement form of a number: modulo 2^32, the fraction cut off; 0 for
// anything that is not a finite number.
std::uint32_t toUint32(const Value& number);

}  // namespace orl
