// Time texts and seconds: SECTOCTIME, CTIMETOSEC, DATETIMECMP and TIMEDIFFSEC.
#include "orldapi/util/time_conversions.h"

#include <gtest/gtest.h>

#include <limits>

#include "orldapi/core/value_text.h"

namespace orl {
namespace {

Date ymd(int y, int m, int d) { return Date::fromYmd(y, m, d).value(); }

TEST(SecToCTime, WritesHoursMinutesSecondsWithTwoDigitsAtLeast) {
    const struct {
        Value seconds;
        std::string expected;
    } cases[] = {
        {3661, "01:01:01"},
        {0, "00:00:00"},
        {86399, "23:59:59"},
        {359999, "99:59:59"},
        // 360000 seconds or more keep every hour digit.
        {360000, "100:00:00"},
        {3600000 + 59, "1000:00:59"},
        // Fractions of a second are cut off.
        {61.9, "00:01:01"},
        // A negative duration keeps its sign in front of the text of its size.
        {-3, "-00:00:03"},
        {-3661, "-01:01:01"},
        {-0.5, "00:00:00"},
        // Anything that is not a finite number counts as 0 seconds.
        {Value(), "00:00:00"},
        {"3661", "00:00:00"},
        {std::numeric_limits<double>::quiet_NaN(), "00:00:00"},
        {std::numeric_limits<double>::infinity(), "00:00:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(valueToText(c.seconds));
        EXPECT_EQ(SECTOCTIME(c.seconds), c.expected);
    }
}

TEST(SecToCTime, VeryLargeNumbersGiveAllHourDigits) {
    // 10^12 s = 277777777 h 46 min 40 s.
    EXPECT_EQ(SECTOCTIME(1e12), "277777777:46:40");
    EXPECT_EQ(SECTOCTIME(-1e12), "-277777777:46:40");
}

TEST(CTimeToSec, ReadsTheFixedPlacesOfATimeText) {
    const struct {
        Value text;
        double expected;
    } cases[] = {
        {"23:59:59", 86399}, {"00:00:00", 0}, {"12:30", 45000},  // the missing seconds count 0
        {"12", 43200},                                           // so do the missing minutes
        {"12:3", 43380},     // a short piece is read as far as it goes
        {"01.02.03", 3723},  // the separators are not checked
        {"ab:cd:ef", 0},     // pieces that are no numbers count 0
        {"01:xx:05", 3605},  {"", 0},         {Value(), 0},     {42, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(valueToText(c.text));
        EXPECT_EQ(CTIMETOSEC(c.text), c.expected);
    }
}

TEST(CTimeToSec, ReadsBackWhatSecToCTimeWritesBelowOneHundredHours) {
    for (const double s : {0.0, 1.0, 59.0, 3600.0, 86399.0, 359999.0}) {
        SCOPED_TRACE(s);
        EXPECT_EQ(CTIMETOSEC(SECTOCTIME(s)), s);
    }
}

TEST(DateTimeCmp, ComparesDatesFirstThenTimes) {
    const Date today = ymd(2024, 3, 1);
    const Date yesterday = ymd(2024, 2, 29);
    const struct {
        Value d1, t1, d2, t2;
        int expected;
    } cases[] = {
        {today, "10:00:00", today, "09:59:59", 1},
        {today, "09:59:59", today, "10:00:00", -1},
        {today, "10:00:00", today, "10:00:00", 0},
        // An earlier first date gives -1 whatever the times.
        {yesterday, "23:59:59", today, "00:00:00", -1},
        {today, "00:00:00", yesterday, "23:59:59", 1},
        // Something that is not a date counts as the empty date, before every date.
        {Value(), "23:00:00", today, "00:00:00", -1},
        {Value(), "10:00:00", "20240301", "09:00:00", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(valueToText(c.d1) + " " + c.t1.asString());
        EXPECT_EQ(DATETIMECMP(c.d1, c.t1, c.d2, c.t2), c.expected);
    }
}

TEST(TimeDiffSec, CountsSecondsFromTheFirstPointToTheSecond) {
    const Date today = ymd(2024, 3, 1);
    const Date yesterday = ymd(2024, 2, 29);
    EXPECT_EQ(TIMEDIFFSEC(yesterday, "23:59:58", today, "00:00:01"), 3);
    EXPECT_EQ(TIMEDIFFSEC(today, "00:00:01", yesterday, "23:59:58"), -3);
    EXPECT_EQ(TIMEDIFFSEC(today, "10:00:00", today, "10:00:04"), 4);
    EXPECT_EQ(TIMEDIFFSEC(ymd(2023, 12, 31), "00:00:00", ymd(2024, 12, 31), "00:00:00"),
              366.0 * 86400);
    // Without dates only the times count.
    EXPECT_EQ(TIMEDIFFSEC(Value(), "10:00:00", Value(), "10:00:30"), 30);
    EXPECT_EQ(TIMEDIFFSEC(Value(), Value(), Value(), Value()), 0);
}

}  // namespace
}  // namespace orl
