// Number formatting shared by Str, Round and Transform: decimal rounding of the shortest
// digits that read back to the number, halves away from zero.
#pragma once

#include <string>

namespace tvx {

// The number with exactly `decimals` digits after the point (none when 0), rounded half
// away from zero on its shortest decimal digits ("2.675" at 2 decimals is "2.68").
std::string fixedText(double d, int decimals);

// The number rounded to `decimals` places the same way.
double roundHalfAway(double d, int decimals);

}  // namespace tvx
