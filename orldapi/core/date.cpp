// orl::Date: civil-calendar conversion (proleptic Gregorian) and day arithmetic.
#include "orldapi/core/date.h"

#include <cctype>
#include <cstdio>
#include <ctime>

namespace orl {
namespace {

// Days since 1970-01-01 of a civil date (Howard Hinnant's algorithm).
long daysFromCivil(long y, unsigned m, unsigned d) {
    // Years run from March here, so a leap day falls at the end: January and February belong to
    // the year before.
    y -= m <= 2;
    // Division truncates toward zero, so a negative year is shifted by 399 to round down: -1 gives
    // era -1, not 0.
    const long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Months count from March = 0 to February = 11; 1 March gives 0 and 1 April (153 + 2) / 5 =
    // 31.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days; 719468 moves day 0 from 1 March of year 0 to
    // 1970-01-01.
    return era * 146097 + static_cast<long>(doe) - 719468;
}

struct Civil {
    long y;
    unsigned m;
    unsigned d;
};

Civil civilFromDays(long z) {
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out before dividing, so a leap day stays in its own year: day 1460 gives
    // 1459 / 365 = 3, where 1460 / 365 would give 4.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long y = static_cast<long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    // Undoes the March-based year: January and February go back to the following calendar year.
    return {y + (m <= 2), m, d};
}

bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

}  // namespace

std::optional<Date> Date::fromYmd(int year, int month, int day) {
    // The month is checked before daysInMonth, which uses it as an index into its table.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > daysInMonth(year, month))
        return std::nullopt;
    return Date(daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)));
}

Date Date::fromText(const std::string& text) {
    if (text.size() != 8) return {};
    // With digits alone, the std::stoi calls below cannot throw.
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return {};
    const int year = std::stoi(text.substr(0, 4));
    const int month = std::stoi(text.substr(4, 2));
    const int day = std::stoi(text.substr(6, 2));
    // Eight digits can still name no real day: "20230229" gives the empty date.
    return fromYmd(year, month, day).value_or(Date{});
}

Date Date::today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return fromYmd(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday).value_or(Date{});
}

int Date::year() const { return day_ ? static_cast<int>(civilFromDays(*day_).y) : 0; }
int Date::month() const { return day_ ? static_cast<int>(civilFromDays(*day_).m) : 0; }
int Date::day() const { return day_ ? static_cast<int>(civilFromDays(*day_).d) : 0; }

std::string Date::toText() const {
    if (!day_) return "        ";
    const Civil c = civilFromDays(*day_);
    char buffer[16];
    // The year is padded to four digits, so year 987 becomes "0987" and fromText can read it back.
    std::snprintf(buffer, sizeof buffer, "%04ld%02u%02u", c.y, c.m, c.d);
    return buffer;
}

Date Date::addDays(long days) const { return day_ ? Date(*day_ + days) : Date{}; }

long Date::operator-(const Date& other) const {
    // A result of 0 therefore does not prove that the dates are equal.
    if (!day_ || !other.day_) return 0;
    return *day_ - *other.day_;
}

std::strong_ordering Date::operator<=>(const Date& other) const {
    // The empty date sorts before every other date.
    if (!day_ || !other.day_) return day_.has_value() <=> other.day_.has_value();
    // Both dates hold a day here; two empty ones already compared equal above.
    return *day_ <=> *other.day_;
}

}  // namespace orl
