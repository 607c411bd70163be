/*
 * Converts between calendar dates and Julian day numbers in integer arithmetic and gives the type
 * letter of a value. julianDay checks its input and answers 0 for no date; civilDate checks
 * nothing, so a caller tests a number by converting it back.
 */
#include "tervix/tables/field.h"

namespace tvx::tables {

namespace {
bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Needs m from 1 to 12, which julianDay tests first.
int daysInMonth(int y, int m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : kDays[m - 1];
}
}  // namespace

std::int64_t julianDay(int year, int month, int day) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > daysInMonth(year, month))
        return 0;
    // The usual integer formula, counting the year from March.
    const std::int64_t a = (14 - month) / 12;
    const std::int64_t y = year + 4800 - a;
    const std::int64_t m = month + 12 * a - 3;
    // 2000-01-01 has a = 1, y = 6799, m = 10: 1 + 306 + 2481635 + 1699 - 67 + 16 - 32045 =
    // 2451545.
    return day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

CivilDate civilDate(std::int64_t julian) {
    const std::int64_t a = julian + 32044;
    const std::int64_t b = (4 * a + 3) / 146097;
    const std::int64_t c = a - 146097 * b / 4;
    const std::int64_t d = (4 * c + 3) / 1461;
    const std::int64_t e = c - 1461 * d / 4;
    const std::int64_t m = (5 * e + 2) / 153;
    CivilDate out;
    out.day = static_cast<int>(e - (153 * m + 2) / 5 + 1);
    // January and February are months 10 and 11 here, so m / 10 carries them into the next year.
    out.month = static_cast<int>(m + 3 - 12 * (m / 10));
    out.year = static_cast<int>(100 * b + d - 4800 + m / 10);
    return out;
}

char typeLetter(const FieldValue& v) {
    switch (v.index()) {
        case 0:
            return 'C';
        case 1:
            return 'N';
        case 2:
            return 'D';
        default:
            return 'L';
    }
}

}  // namespace tvx::tables
