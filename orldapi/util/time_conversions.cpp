// Time texts and seconds: SECTOCTIME, CTIMETOSEC, DATETIMECMP, TIMEDIFFSEC.
#include "orldapi/util/time_conversions.h"

#include <charconv>
#include <cmath>

#include "orldapi/core/value_text.h"

namespace orl {
namespace {

constexpr double kSecondsPerHour = 3600;
constexpr double kSecondsPerMinute = 60;
constexpr double kSecondsPerDay = 24 * kSecondsPerHour;

// A whole non-negative number as decimal digits, padded on the left with "0" to two
// characters. Fixed notation keeps every digit even of very large hour counts.
std::string twoDigits(double whole) {
    char buffer[400];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, whole, std::chars_format::fixed, 0);
    std::string digits = ec == std::errc() ? std::string(buffer, end) : std::string("0");
    if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
    return digits;
}

// The numeric value of the characters from a 1-based position; 0 when the text ends before.
double piece(const std::string& text, std::size_t from, std::size_t count) {
    if (text.size() < from) return 0;
    return parseNumber(text.substr(from - 1, count));
}

}  // namespace

std::string SECTOCTIME(const Value& seconds) {
    double s = seconds.isNumber() ? seconds.asNumber() : 0;
    if (!std::isfinite(s)) s = 0;
    // A duration before zero keeps its sign in front; fractions of a second are dropped.
    const bool negative = s <= -1;
    s = std::trunc(std::fabs(s));
    const double hours = std::trunc(s / kSecondsPerHour);
    s -= hours * kSecondsPerHour;
    const double minutes = std::trunc(s / kSecondsPerMinute);
    s -= minutes * kSecondsPerMinute;
    return (negative ? "-" : "") + twoDigits(hours) + ":" + twoDigits(minutes) + ":" + twoDigits(s);
}

double CTIMETOSEC(const Value& timeText) {
    const std::string& t = timeText.asString();
    return piece(t, 1, 2) * kSecondsPerHour + piece(t, 4, 2) * kSecondsPerMinute + piece(t, 7, 2);
}

int DATETIMECMP(const Value& date1, const Value& time1, const Value& date2, const Value& time2) {
    const Date d1 = date1.asDate();
    const Date d2 = date2.asDate();
    if (d1 < d2) return -1;
    if (d1 > d2) return 1;
    const double s1 = CTIMETOSEC(time1);
    const double s2 = CTIMETOSEC(time2);
    if (s1 > s2) return 1;
    if (s1 < s2) return -1;
    return 0;
}

double TIMEDIFFSEC(const Value& date1, const Value& time1, const Value& date2, const Value& time2) {
    const double days = static_cast<double>(date2.asDate() - date1.asDate());
    return days * kSecondsPerDay - (CTIMETOSEC(time1) - CTIMETOSEC(time2));
}

}  // namespace orl
