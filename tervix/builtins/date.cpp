// Date and time built-ins: Date, Time, Seconds, Year, Month, Day, DoW, CDoW, CMonth, DToS,
// SToD, DToC, CToD.
#include <chrono>
#include <cmath>
#include <ctime>
#include <string>

#include "tervix/builtins/builtins.h"
#include "tervix/display.h"

namespace tvx {
namespace {

// Reads the clock once, so the calendar fields and the seconds of the day describe the same
// instant. The seconds are worked out only when the caller passes a pointer.
std::tm localNow(double* secondsOfDay = nullptr) {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    if (secondsOfDay) {
        // The calendar fields stop at whole seconds, so the fraction comes from the milliseconds
        // of the same reading: 13:05:07.250 gives 46800 + 300 + 7 + 0.25 = 47107.25.
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
            1000;
        *secondsOfDay =
            tm.tm_hour * 3600.0 + tm.tm_min * 60.0 + tm.tm_sec + static_cast<double>(ms) / 1000.0;
    }
    return tm;
}

Value dateF(NativeContext&) {
    const std::tm tm = localNow();
    // std::tm counts years from 1900 and months from 0, hence the two offsets.
    return Value::date(dayNumber(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday));
}

Value timeF(NativeContext& c) {
    const std::tm tm = localNow();
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    return c.newText(buf);
}

Value secondsF(NativeContext&) {
    double s = 0;
    localNow(&s);
    return Value::number(s);
}

// Splits argument 1 for Year (0), Month (1) and Day (any other value). The empty date has day
// number 0 and answers 0 for each part, which cmonthF relies on.
int part(NativeContext& c, int which) {
    const std::int64_t d = c.date(1);
    if (d == 0) return 0;
    int y, m, day;
    civilDate(d, y, m, day);
    return which == 0 ? y : which == 1 ? m : day;
}

Value yearF(NativeContext& c) { return Value::number(part(c, 0)); }
Value monthF(NativeContext& c) { return Value::number(part(c, 1)); }
Value dayF(NativeContext& c) { return Value::number(part(c, 2)); }

// DoW: 1 for Sunday; 0 for the empty date.
int dow(std::int64_t d) { return d == 0 ? 0 : static_cast<int>((d + 1) % 7) + 1; }

Value dowF(NativeContext& c) { return Value::number(dow(c.date(1))); }

// Ordered to match dow, which answers 1 for Sunday: cdowF subtracts one to get the index.
const char* const kDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                             "Thursday", "Friday", "Saturday"};
const char* const kMonths[] = {"January",   "February", "March",    "April",
                               "May",       "June",     "July",     "August",
                               "September", "October",  "November", "December"};

Value cdowF(NativeContext& c) {
    const int d = dow(c.date(1));
    // The test for 0 keeps the empty date from indexing kDays at -1.
    return c.newText(d ? kDays[d - 1] : "");
}

Value cmonthF(NativeContext& c) {
    const int m = part(c, 1);
    return c.newText(m ? kMonths[m - 1] : "");
}

Value dtosF(NativeContext& c) {
    const std::int64_t d = c.date(1);
    // Eight blanks keep the width of "yyyymmdd", and they sort before any digits.
    if (d == 0) return c.newText("        ");
    return c.newText(formatDate(d, "yyyymmdd", true));
}

// SToD(text): exactly eight digits "yyyymmdd" of a real date; anything else is the empty date.
Value stodF(NativeContext& c) {
    const std::string_view s = c.textOr(1, "");
    // The widths below add up to 8, so this length test keeps s[i] inside the text.
    if (s.size() != 8) return Value::date(0);
    int v[3] = {0, 0, 0};
    const int widths[3] = {4, 2, 2};
    std::size_t i = 0;
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < widths[k]; ++j, ++i) {
            if (s[i] < '0' || s[i] > '9') return Value::date(0);
            // Builds each part digit by digit: "20240315" gives 2024, 3 and 15.
            v[k] = v[k] * 10 + (s[i] - '0');
        }
    return Value::date(dayNumber(v[0], v[1], v[2]));
}

// Shared by DToC and CToD, so both follow the same setting. A setting that holds no text falls
// back to the ISO order.
std::string dateFormat(Runtime& rt) {
    const Value& f = rt.settings[kSetDateFormat];
    return f.isText() ? std::string(f.text()) : "yyyy-mm-dd";
}

Value dtocF(NativeContext& c) {
    // Only a logical .F. turns the century off; a setting of another kind counts as on.
    const Value& century = c.rt().settings[kSetCentury];
    return c.newText(
        formatDate(c.date(1), dateFormat(c.rt()), !century.isLogical() || century.asLogical()));
}

Value ctodF(NativeContext& c) {
    // A fractional epoch is cut to a whole year, and a setting that is no number means 1900.
    const Value& epoch = c.rt().settings[kSetEpoch];
    return Value::date(parseDate(std::string(c.text(1)), dateFormat(c.rt()),
                                 epoch.isNumber() ? static_cast<int>(epoch.asNumber()) : 1900));
}

}  // namespace

void addDateBuiltins(NativeTable& t) {
    t.add("DATE", dateF);
    t.add("TIME", timeF);
    t.add("SECONDS", secondsF);
    t.add("YEAR", yearF);
    t.add("MONTH", monthF);
    t.add("DAY", dayF);
    t.add("DOW", dowF);
    t.add("CDOW", cdowF);
    t.add("CMONTH", cmonthF);
    t.add("DTOS", dtosF);
    t.add("STOD", stodF);
    t.add("DTOC", dtocF);
    t.add("CTOD", ctodF);
}

}  // namespace tvx
