// Value texts: what `?`, `??`, Transform(x, "") and the debugger show, and the calendar.
#pragma once

#include <cstdint>
#include <string>

#include "tervix/value.h"

namespace tvx {

class Runtime;

// Numbers in plain decimal digits, never an exponent: whole numbers without a point, others
// with the shortest digits that read back to the same number.
std::string numberText(double d);

// The display text of a value (dates by the DATEFORMAT and CENTURY settings).
std::string displayText(Runtime& rt, const Value& v);

// Calendar days: Julian day numbers; 0 is the empty date. Every date is in the years
// kFirstYear to kLastYear, the dates that "yyyymmdd" writes and reads back (and a table's date
// field holds); a date operation whose result falls outside is an error, never another date.
inline constexpr int kFirstYear = 1;
inline constexpr int kLastYear = 9999;
std::int64_t dayNumber(int year, int month, int day);  // 0 when the date does not exist
void civilDate(std::int64_t day, int& year, int& month, int& dayOfMonth);

// A date in a format such as "yyyy-mm-dd" / "dd.mm.yy" (blanks of that width for the empty
// date); `century` .F. writes "yy" where the format says "yyyy".
std::string formatDate(std::int64_t day, const std::string& format, bool century);
// Reads a date written in the format; two-digit years go into epoch .. epoch + 99. Answers 0
// (the empty date) when the text is no date.
std::int64_t parseDate(const std::string& text, const std::string& format, int epoch);

}  // namespace tvx
