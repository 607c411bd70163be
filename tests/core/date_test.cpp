// orl::Date: calendar dates, day arithmetic, comparison, text form and the empty date.
#include "orldapi/core/date.h"

#include <gtest/gtest.h>

namespace orl {
namespace {

// fromYmd returns an optional, and value() throws when it is empty, so a mistyped date ends the
// test instead of slipping through as an empty date.
Date ymd(int y, int m, int d) { return Date::fromYmd(y, m, d).value(); }

// 1900 is divisible by 100 but not by 400 and so has no 29 February, while 2000 has one. Years run
// from 1 to 9999.
TEST(Date, ChecksTheCalendar) {
    const struct {
        int y, m, d;
        bool valid;
    } cases[] = {
        {2024, 2, 29, true},  {2023, 2, 29, false}, {1900, 2, 29, false}, {2000, 2, 29, true},
        {2024, 4, 31, false}, {2024, 12, 31, true}, {2024, 13, 1, false}, {2024, 0, 1, false},
        {2024, 1, 0, false},  {1, 1, 1, true},      {9999, 12, 31, true}, {0, 1, 1, false},
        {10000, 1, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.y) + "-" + std::to_string(c.m) + "-" + std::to_string(c.d));
        EXPECT_EQ(Date::fromYmd(c.y, c.m, c.d).has_value(), c.valid);
    }
}

TEST(Date, CountsDaysAcrossMonthsYearsAndLeapDays) {
    EXPECT_EQ(ymd(2024, 3, 1) - ymd(2024, 2, 28), 2);
    EXPECT_EQ(ymd(2023, 3, 1) - ymd(2023, 2, 28), 1);
    EXPECT_EQ(ymd(2025, 1, 1) - ymd(2024, 1, 1), 366);
    EXPECT_EQ(ymd(2024, 1, 1) - ymd(2025, 1, 1), -366);
    EXPECT_EQ(ymd(1970, 1, 1) - ymd(1969, 12, 31), 1);
    EXPECT_EQ(ymd(2024, 2, 28).addDays(1), ymd(2024, 2, 29));
    EXPECT_EQ(ymd(2024, 12, 31).addDays(1), ymd(2025, 1, 1));
    EXPECT_EQ(ymd(2024, 3, 1).addDays(-1), ymd(2024, 2, 29));
    // From 1900 to 2000 there are 100 * 365 days plus 24 leap days, 1904 to 1996, which makes
    // 36524.
    const Date back = ymd(2000, 1, 1).addDays(-36524);
    EXPECT_EQ(back.year(), 1900);
    EXPECT_EQ(back.month(), 1);
    EXPECT_EQ(back.day(), 1);
}

TEST(Date, ComparesInCalendarOrderWithTheEmptyDateFirst) {
    EXPECT_LT(ymd(2024, 1, 31), ymd(2024, 2, 1));
    EXPECT_GT(ymd(2025, 1, 1), ymd(2024, 12, 31));
    EXPECT_EQ(ymd(2024, 5, 6), ymd(2024, 5, 6));
    EXPECT_LT(Date(), ymd(1, 1, 1));
    EXPECT_EQ(Date(), Date());
}

TEST(Date, TextIsYearMonthDayInEightDigits) {
    EXPECT_EQ(ymd(2024, 3, 7).toText(), "20240307");
    EXPECT_EQ(ymd(5, 1, 2).toText(), "00050102");
    EXPECT_EQ(Date::fromText("20240307"), ymd(2024, 3, 7));
    // Eight blanks are the empty date's own text, so that text reads back as the empty date.
    // "20240230" has the right shape but names no real day.
    const char* notADate[] = {"",         "        ", "2024030",  "202403070",
                              "2024-3-7", "20240230", "abcdefgh", "20241301"};
    for (const char* text : notADate) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(Date::fromText(text).isEmpty());
    }
}

TEST(Date, TheEmptyDateIsNeutral) {
    const Date empty;
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(empty.toText(), "        ");
    EXPECT_EQ(empty.year(), 0);
    EXPECT_EQ(empty.month(), 0);
    EXPECT_EQ(empty.day(), 0);
    // The empty date stays empty whatever is added to it.
    EXPECT_TRUE(empty.addDays(5).isEmpty());
    // A difference of 0 can mean an empty operand as well as equal dates, so callers who care must
    // ask isEmpty first.
    EXPECT_EQ(empty - ymd(2024, 1, 1), 0);
    EXPECT_EQ(ymd(2024, 1, 1) - empty, 0);
}

TEST(Date, TodayIsADate) {
    const Date today = Date::today();
    EXPECT_FALSE(today.isEmpty());
    EXPECT_GE(today.year(), 2024);
}

}  // namespace
}  // namespace orl
