// The environment tables: the settings with their defaults and checks, the locale entries
// filled from the C library, and Memory(n) read from the operating system.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <string>

#include "tervix/environment/locale_table.h"
#include "tervix/environment/memory.h"
#include "tervix/environment/settings.h"

namespace tvx::env {
namespace {

// Checks the settings, the locale entries and the memory readings, which are all addressed by
// number. The settings and locale tests walk lists of cases that pair a number with the expected
// name or value, and an empty EnvValue stands for an entry without a value. Where an entry depends
// on the machine, only its kind, its sign or its relation to another reading is checked. This
// helper makes the std::string explicit, so that a literal cannot end up as another alternative of
// the variant.
EnvValue text(const char* s) { return std::string(s); }

TEST(Settings, StartAtTheLanguagesDefaults) {
    const Settings s;
    struct Case {
        std::size_t n;
        const char* name;
        EnvValue value;
    };
    // An entry can have a name and no value, like 2, or neither, like 13.
    const Case cases[] = {
        {1, "EXACT", false},
        {3, "DECIMALS", 2.0},
        {4, "DATEFORMAT", text("yyyy-mm-dd")},
        {5, "EPOCH", 1900.0},
        {7, "DEFAULT", text("")},
        {11, "DELETED", false},
        {40, "CENTURY", true},
        {2, "FIXED", EnvValue{}},
        {13, "", EnvValue{}},
        {31, "INTENSITIY", EnvValue{}},
        {50, "SMARTFILTER", EnvValue{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(settingName(c.n), c.name);
        EXPECT_EQ(s.get(c.n), c.value);
    }
    EXPECT_FALSE(s.exact());
    EXPECT_EQ(s.decimals(), 2);
    EXPECT_EQ(s.dateFormat(), "yyyy-mm-dd");
    EXPECT_EQ(s.epoch(), 1900);
    EXPECT_EQ(s.defaultFolder(), "");
    EXPECT_FALSE(s.deleted());
    EXPECT_TRUE(s.century());
    int unnamed = 0;
    // Numbers start at 1, so the loop includes the last one; each empty name adds true, which
    // counts as 1.
    for (std::size_t n = 1; n <= kSettingCount; ++n) unnamed += settingName(n).empty();
    EXPECT_EQ(unnamed, 5);  // 13, 38, 39, 41, 42
    // The lookup ignores case and answers 0 for an unknown name. The empty name must give 0 too,
    // and not 13, the first entry without a name.
    EXPECT_EQ(settingNumber("deleted"), 11u);
    EXPECT_EQ(settingNumber("Century"), 40u);
    EXPECT_EQ(settingNumber("NOSUCH"), 0u);
    EXPECT_EQ(settingNumber(""), 0u);
}

TEST(Settings, SetAnswersTheFormerValueAndChecksTheOnesInUse) {
    struct Case {
        std::int64_t n;
        EnvValue value;
        bool accepted;
        EnvValue stored;  // what get(n) answers afterwards
        int genCode;
    };
    // Logicals also come as text, with blanks and case ignored: " on " is stored as true. Decimals
    // lose their fraction, so 4.9 is kept as 4.0, while text is refused there. A value of the
    // wrong kind or range gives genCode 1 and a number without an entry gives 2. Entries 2 and 50
    // take the values given unchecked.
    const Case cases[] = {
        {1, true, true, true, 0},
        {1, text(" on "), true, true, 0},
        {11, text("OFF"), true, false, 0},
        {40, 1.0, false, true, 1},
        {3, 4.9, true, 4.0, 0},
        {3, -1.0, false, 2.0, 1},
        {3, 21.0, false, 2.0, 1},
        {3, text("4"), false, 2.0, 1},
        {5, 1950.0, true, 1950.0, 0},
        {5, 10000.0, false, 1900.0, 1},
        {4, text("dd.mm.yyyy"), true, text("dd.mm.yyyy"), 0},
        {4, EnvValue{}, false, text("yyyy-mm-dd"), 1},
        {7, text("/data"), true, text("/data"), 0},
        {7, false, false, text(""), 1},
        {2, text("anything"), true, text("anything"), 0},
        {50, 7.0, true, 7.0, 0},
        {0, true, false, EnvValue{}, 2},
        {51, true, false, EnvValue{}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        // Each case starts from fresh defaults, so a refused value must leave the default in
        // place: after 21.0 for entry 3, get still answers 2.0.
        Settings s;
        const EnvValue before = s.get(static_cast<std::size_t>(c.n));
        const SetOutcome out = s.set(c.n, c.value);
        EXPECT_EQ(out.ok(), c.accepted);
        // Branches on the actual outcome and not on the expected one, so the error is read only
        // when the call was refused.
        if (out.ok()) {
            EXPECT_EQ(out.former, before);
        } else {
            EXPECT_EQ(out.error->genCode, c.genCode);
            EXPECT_EQ(out.error->operation, "Set");
            EXPECT_FALSE(out.error->description.empty());
        }
        EXPECT_EQ(s.get(static_cast<std::size_t>(c.n)), c.stored);
    }
    Settings s;
    ASSERT_TRUE(s.set(kSetDeleted, true).ok());
    EXPECT_TRUE(s.deleted());
    // The former value is the true set just before, not the default false.
    EXPECT_EQ(s.set(kSetDeleted, false).former, EnvValue{true});
}

TEST(Locale, NamesRunWithTheirNumbers) {
    struct Case {
        std::size_t n;
        const char* name;
    };
    // The cases sit at the ends of the numbered runs, such as 18 and 24 for the days or 25 and 36
    // for the months, where a shift by one would show.
    const Case cases[] = {{1, "NLS_ICOUNTRY"},
                          {6, "NLS_ICURRENCY"},
                          {7, ""},
                          {8, "NLS_ICURRDIGITS"},
                          {17, "NLS_NO"},
                          {18, "NLS_SDAYNAME1"},
                          {24, "NLS_SDAYNAME7"},
                          {25, "NLS_SMONTHNAME1"},
                          {36, "NLS_SMONTHNAME12"},
                          {37, "NLS_ICURRENCYEURO"},
                          {44, "NLS_SABBREVDAYNAME7"},
                          {56, "NLS_SABBREVMONTHNAME12"},
                          {57, "NLS_SFDAYNAME1"},
                          {75, "NLS_SFMONTHNAME12"},
                          {76, "NLS_STIMEZONE"},
                          {80, "NLS_IOEMCP"},
                          {81, ""}};
    for (const Case& c : cases) EXPECT_EQ(localeName(c.n), c.name) << c.n;
    int named = 0;
    for (std::size_t n = 1; n <= kLocaleCount; ++n) named += !localeName(n).empty();
    // One less than the 80 numbers, because 7 has no name.
    EXPECT_EQ(named, 79);
    EXPECT_EQ(localeNumber("nls_sdecimal"), 3u);
    // The twelfth name of this run is 75, so the third is 75 - 9 = 66. An eighth day must not run
    // on into 25, the first month.
    EXPECT_EQ(localeNumber("NLS_SFMONTHNAME3"), 66u);
    EXPECT_EQ(localeNumber("NLS_SDAYNAME8"), 0u);
}

TEST(Locale, TheCLocaleGivesItsKnownEntries) {
    const LocaleTable t = LocaleTable::fromLocale("C");
    struct Case {
        std::size_t n;
        EnvValue value;
    };
    // The week starts with Monday at 18 and ends with Sunday at 24, whereas the C library counts
    // its days from Sunday.
    const Case cases[] = {
        {2, text(",")},
        {3, text(".")},
        {4, text("")},
        {8, 2.0},
        {9, text("/")},
        {10, 0.0},
        {11, 0.0},
        {12, text(":")},
        {13, 1.0},
        {14, text("AM")},
        {15, text("PM")},
        {16, text("Y")},
        {17, text("N")},
        {18, text("Monday")},
        {24, text("Sunday")},
        {25, text("January")},
        {36, text("December")},
        {37, 0.0},
        {38, text("Mon")},
        {44, text("Sun")},
        {45, text("Jan")},
        {57, text("Monday")},
        {64, text("January")},
        {7, EnvValue{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(t.get(c.n), c.value);
    }
    // These values depend on the machine, so 79 and 80 are only compared with each other, and 76
    // and 77 only by kind.
    EXPECT_EQ(t.get(79), t.get(80));
    EXPECT_TRUE(std::holds_alternative<std::string>(t.get(76)));
    EXPECT_TRUE(std::holds_alternative<double>(t.get(77)));
}

TEST(Locale, TheEnvironmentsLocaleMatchesLocaleconv) {
    const LocaleTable t = LocaleTable::fromEnvironment();
    // Copied into a string, because the next setlocale call may overwrite the text the pointer
    // refers to.
    const std::string former = std::setlocale(LC_ALL, nullptr);
    // A locale the environment names but the machine lacks reads as "C", in both.
    if (std::setlocale(LC_ALL, "") == nullptr) std::setlocale(LC_ALL, "C");
    // The lconv and its strings belong to the C library and may change with the next setlocale, so
    // the three texts are copied before the former locale is restored.
    const std::lconv* lc = std::localeconv();
    const std::string decimal = lc->decimal_point;
    const std::string thousands = lc->thousands_sep;
    const std::string currency = lc->currency_symbol;
    std::setlocale(LC_ALL, former.c_str());
    EXPECT_EQ(t.get(3), EnvValue{decimal});
    EXPECT_EQ(t.get(4), EnvValue{thousands});
    EXPECT_EQ(t.get(5), EnvValue{currency});
    // Reading the table left the process's own locale as it was.
    EXPECT_EQ(std::string(std::localeconv()->decimal_point), ".");
}

TEST(Locale, SetKeepsAnyValueAndRefusesNumbersOutOfRange) {
    LocaleTable t = LocaleTable::fromLocale("C");
    const SetOutcome out = t.set(3, text(","));
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(out.former, EnvValue{text(".")});
    EXPECT_EQ(t.get(3), EnvValue{text(",")});
    // Entry 7 has no name but still takes a value; only the number's range decides.
    EXPECT_TRUE(t.set(7, 1.0).ok());
    for (const std::int64_t n : {0, 81, -3}) {
        const SetOutcome bad = t.set(n, 1.0);
        ASSERT_FALSE(bad.ok()) << n;
        EXPECT_EQ(bad.error->genCode, 2);
        EXPECT_EQ(bad.error->operation, "SetLocale");
    }
}

TEST(Memory, ReadingsArePositiveAndConsistent) {
    for (const int n : {2, 0, 4, 3, 102, 100, 5}) EXPECT_GT(memory(n), 0) << n;
    // The amounts vary with the machine and its load, so only their order is checked. Unknown
    // numbers answer 0 and do not fail.
    EXPECT_GE(memory(4), memory(3));
    EXPECT_GE(memory(2), memory(4));
    EXPECT_GE(memory(102), memory(100));
    EXPECT_EQ(memory(1), 0);
    EXPECT_EQ(memory(-5), 0);
}

TEST(Memory, HandlesCountAFileTheTestOpens) {
    // The process already holds some handles, so only the difference counts. A handle that the
    // reading itself opens must weigh the same in all three readings.
    const double before = memory(5);
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(memory(5), before + 1);
    ::close(fd);
    EXPECT_EQ(memory(5), before);
}

TEST(Memory, KilobyteLinesAreReadByTheirWholeKey) {
    // MemTotalX comes first, so a match by prefix would answer 5 and not 16384. MemFree has a tab
    // before its number, Last has neither unit nor line end, and Broken has no digits, which must
    // give nullopt and not 0.
    const std::string text =
        "MemTotalX:    5 kB\nMemTotal:   16384 kB\nMemFree:\t  12 kB\nBroken: kB\nLast:7";
    EXPECT_EQ(kilobytesOf(text, "MemTotal"), 16384u);
    EXPECT_EQ(kilobytesOf(text, "MemFree"), 12u);
    EXPECT_EQ(kilobytesOf(text, "Last"), 7u);
    EXPECT_EQ(kilobytesOf(text, "Broken"), std::nullopt);
    EXPECT_EQ(kilobytesOf(text, "Swap"), std::nullopt);
    EXPECT_EQ(kilobytesOf("", "MemTotal"), std::nullopt);
}

}  // namespace
}  // namespace tvx::env
