// The settings, locale and memory views on the scripted kernel: their rows, get expressions
// and set templates, the ranges their add accepts and the read-only memory rows.
#include "orldapi/items/environment_views.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kernel_fixture.h"
#include "orldapi/core/error.h"

namespace orl::test {
namespace {

// Checks the settings, locale and memory views by turning their watches into plain rows of name,
// get expression and set template, which can be compared with expected tables. ViewTest makes the
// scripted kernel answer any expression with the number 1, so adding rows works without preparing
// answers one by one. The tests first cover whole tables, then partial ranges and refused bounds,
// and finally modifying and refreshing, where the kernel's macro log shows what was sent.
struct Row {
    std::string name;
    std::string getExpression;
    Value setTemplate;
};

// Reads the watches straight from the list's collection, in list order. An element of another type
// becomes a marker row, so a comparison fails with a readable name instead of following a null
// pointer.
std::vector<Row> rowsOf(const DbgExpressionList& list) {
    std::vector<Row> rows;
    for (const auto& item : *list.collection()->elements()) {
        const auto watch = std::dynamic_pointer_cast<DbgExpression>(item);
        if (!watch) {
            rows.push_back({"<not a watch>", "", {}});
            continue;
        }
        // With no arguments the placeholders stay in place, so this returns the template as it was
        // set, or NIL for a row without one.
        rows.push_back(
            {watch->getName().asString(), watch->getGetExpr().asString(), watch->getSetExpr({})});
    }
    return rows;
}

// Keeps just the names, for tests that care which rows were added and in what order. Unnamed rows
// appear as empty texts.
std::vector<std::string> namesOf(const DbgExpressionList& list) {
    std::vector<std::string> names;
    for (const Row& row : rowsOf(list)) names.push_back(row.name);
    return names;
}

class ViewTest : public ScriptedKernelTest {
protected:
    void SetUp() override {
        // A test may replace this handler later to make single expressions differ.
        kernel->macroHandler = [](const std::string&) -> std::optional<std::string> {
            return ScriptedKernel::typed("N", "1");
        };
    }
};

TEST_F(ViewTest, TheSettingsViewShowsEveryNumberOfTheTable) {
    const auto view = DBGSETLIST().New();
    // The result is one more than the last number added, so 50 rows give 51.
    EXPECT_EQ(view->add(), 51);
    const auto rows = rowsOf(*view);
    ASSERT_EQ(rows.size(), 50u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Rows count from 0 here, but settings count from 1: rows[10] belongs to Set(11).
        const std::string n = std::to_string(i + 1);
        SCOPED_TRACE("setting " + n);
        EXPECT_EQ(rows[i].name, settingNames()[i]);
        EXPECT_EQ(rows[i].getExpression, "Set(" + n + ")");
        EXPECT_EQ(rows[i].setTemplate, Value("Set(" + n + ", \\$%1)"));
    }
    // Numbers without a name still get a row in this view, unlike in the locale view. They are
    // collected counting from 1 to match the numbers in the expressions.
    std::vector<int> unnamed;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].name.empty()) unnamed.push_back(static_cast<int>(i) + 1);
    EXPECT_EQ(unnamed, (std::vector<int>{13, 38, 39, 41, 42}));
    EXPECT_EQ(rows[0].name, "EXACT");
    EXPECT_EQ(rows[10].name, "DELETED");
    EXPECT_EQ(rows[30].name, "INTENSITIY");
    EXPECT_EQ(rows[42].name, "CHARSET");
    EXPECT_EQ(rows[49].name, "SMARTFILTER");
    EXPECT_EQ(kernel->macroLog.size(), 50u);  // every row evaluated once, right away
}

TEST_F(ViewTest, TheLocaleViewSkipsTheUnnamedNumber) {
    ASSERT_EQ(localeSettingNames().size(), 80u);
    const auto view = DBGSETLOCALELIST().New();
    // The result follows the numbers and not the rows: the table ends at 80, so 81 comes back
    // although 79 rows were added.
    EXPECT_EQ(view->add(), 81);
    const auto rows = rowsOf(*view);
    ASSERT_EQ(rows.size(), 79u);
    struct Expected {
        std::size_t row;
        const char* name;
        const char* getExpression;
        const char* setTemplate;
    };
    // Number 7 has no row, so from row 7 on the number is one higher than the row: row 7 is
    // SetLocale(8) and row 79 is SetLocale(80). The samples lie on both sides of that gap and at
    // the ends of the table.
    const Expected expected[] = {
        {1, "NLS_ICOUNTRY", "SetLocale(1)", "SetLocale(1, \\$%1)"},
        {6, "NLS_ICURRENCY", "SetLocale(6)", "SetLocale(6, \\$%1)"},
        {7, "NLS_ICURRDIGITS", "SetLocale(8)", "SetLocale(8, \\$%1)"},
        {16, "NLS_NO", "SetLocale(17)", "SetLocale(17, \\$%1)"},
        {17, "NLS_SDAYNAME1", "SetLocale(18)", "SetLocale(18, \\$%1)"},
        {23, "NLS_SDAYNAME7", "SetLocale(24)", "SetLocale(24, \\$%1)"},
        {35, "NLS_SMONTHNAME12", "SetLocale(36)", "SetLocale(36, \\$%1)"},
        {36, "NLS_ICURRENCYEURO", "SetLocale(37)", "SetLocale(37, \\$%1)"},
        {44, "NLS_SABBREVMONTHNAME1", "SetLocale(45)", "SetLocale(45, \\$%1)"},
        {56, "NLS_SFDAYNAME1", "SetLocale(57)", "SetLocale(57, \\$%1)"},
        {74, "NLS_SFMONTHNAME12", "SetLocale(75)", "SetLocale(75, \\$%1)"},
        {75, "NLS_STIMEZONE", "SetLocale(76)", "SetLocale(76, \\$%1)"},
        {79, "NLS_IOEMCP", "SetLocale(80)", "SetLocale(80, \\$%1)"},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(rows[e.row - 1].name, e.name);
        EXPECT_EQ(rows[e.row - 1].getExpression, e.getExpression);
        EXPECT_EQ(rows[e.row - 1].setTemplate, Value(e.setTemplate));
    }
    // Shows that the gap at number 7 is closed up and not displayed as an empty row.
    for (const Row& row : rows) EXPECT_FALSE(row.name.empty());
}

TEST_F(ViewTest, SettingRangesAcceptNumbersTextsAndNames) {
    struct Case {
        const char* name;
        Value first;
        Value last;
        // What add returns: one past the last number for a filled range, so 3 to 5 gives 6. A
        // valid first bound with nothing to add comes back unchanged, as in 5 to 3, which gives 5.
        // A refused range gives 0.
        long result;
        std::vector<std::string> names;
    };
    // Bounds may be numbers, texts holding numbers or names, and NIL stands for that end of the
    // table. Fractions are cut off, so 3.7 to 4.2 covers 3 and 4. A range that starts below 1 or
    // ends beyond the table is refused as a whole and not trimmed: 45 to 60 adds no row at all.
    const Case cases[] = {
        {"texts holding numbers", "3", "5", 6, {"DECIMALS", "DATEFORMAT", "EPOCH"}},
        {"numbers", 3, 5, 6, {"DECIMALS", "DATEFORMAT", "EPOCH"}},
        {"names in any case", "exact", "Fixed", 3, {"EXACT", "FIXED"}},
        {"name with blanks", " decimals ", 3, 4, {"DECIMALS"}},
        {"name to the end", "RUSHMORE", Value{}, 51, {"RUSHMORE", "SMARTFILTER"}},
        {"from the start", Value{}, 2, 3, {"EXACT", "FIXED"}},
        {"unnamed number", 13, 13, 14, {""}},
        {"fraction is truncated", 3.7, "4.2", 5, {"DECIMALS", "DATEFORMAT"}},
        {"first greater than last", 5, 3, 5, {}},
        {"unknown name", "NOPE", 5, 0, {}},
        {"unknown last name", 1, "NOPE", 1, {}},
        {"empty text", "", 5, 0, {}},
        {"zero", 0, 5, 0, {}},
        {"negative", -2, 2, 0, {}},
        {"beyond the table", 45, 60, 0, {}},
        {"far beyond the table", 1, 1e300, 0, {}},
        {"not a number", std::nan(""), 2, 0, {}},
        {"logical bound", true, 2, 0, {}},
        {"array bound", Value::array({1}), 2, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new view for each case, because add appends and earlier rows would spoil the
        // comparison of names.
        const auto view = DBGSETLIST().New();
        EXPECT_EQ(view->add(c.first, c.last), c.result);
        EXPECT_EQ(namesOf(*view), c.names);
    }
}

TEST_F(ViewTest, LocaleRangesUseTheLocaleTable) {
    const auto view = DBGSETLOCALELIST().New();
    // Names are matched in any case here too. The two lie at 9 and 10, hence 11.
    EXPECT_EQ(view->add("nls_sdate", "NLS_IDATE"), 11);
    EXPECT_EQ(view->add(6, 8), 9);        // number 7 has no row
    EXPECT_EQ(view->add("EXACT", 3), 0);  // a setting name is no locale name
    // The rows of both successful calls are there in call order, and the refused call left nothing
    // behind.
    EXPECT_EQ(namesOf(*view), (std::vector<std::string>{"NLS_SDATE", "NLS_IDATE", "NLS_ICURRENCY",
                                                        "NLS_ICURRDIGITS"}));
}

TEST_F(ViewTest, AddingTwiceShowsTheRowsTwice) {
    const auto view = DBGSETLIST().New();
    // The number 11 and the name DELETED mean the same setting. The view does not look for rows it
    // already has.
    view->add(11, 11);
    view->add("DELETED", "DELETED");
    EXPECT_EQ(namesOf(*view), (std::vector<std::string>{"DELETED", "DELETED"}));
}

TEST_F(ViewTest, TheMemoryViewHasEightReadOnlyRows) {
    const auto view = DBGMEMORYSTATE().New();
    EXPECT_EQ(view->add(), 9);
    // The rows follow display order, not the order of the Memory numbers, and committed memory is
    // a difference of two calls sent as a single expression.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Total virtual memory", "Memory(2)"},
        {"Avail. virtual memory", "Memory(0)"},
        {"Total RAM", "Memory(4)"},
        {"Avail. RAM", "Memory(3)"},
        {"Reserved memory", "Memory(102)"},
        {"Avail. reserved memory", "Memory(100)"},
        {"Committed memory", "Memory(102)-Memory(100)"},
        {"Used # of handles", "Memory(5)"},
    };
    const auto rows = rowsOf(*view);
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(expected[i].first);
        EXPECT_EQ(rows[i].name, expected[i].first);
        EXPECT_EQ(rows[i].getExpression, expected[i].second);
        EXPECT_TRUE(rows[i].setTemplate.isNil());
        // Taken before the attempt so that the unchanged size afterwards proves the refusal was
        // decided without sending anything to the kernel.
        const auto logged = kernel->macroLog.size();
        Value error;
        EXPECT_EQ(view->modifyVar(i + 1, "1", {}, error), Value(false));
        const auto object = error.as<Error>();
        ASSERT_TRUE(object);
        EXPECT_EQ(object->description, "Expression is readonly");
        EXPECT_EQ(object->genCode, 77);
        EXPECT_EQ(kernel->macroLog.size(), logged);
    }
}

TEST_F(ViewTest, ModifyingASettingSendsItsSetTemplate) {
    const auto view = DBGSETLIST().New();
    // The NIL end bound adds everything from 11 to the end of the table, which puts DELETED in row
    // 1.
    view->add("DELETED", Value{});
    Value error;
    EXPECT_EQ(view->modifyVar(1, ".T.", {}, error), Value(true));
    // The new value is text and goes into the template as it stands, without quotes.
    EXPECT_EQ(kernel->macroLog.back(), "Set(11, .T.)");
}

TEST_F(ViewTest, RefreshEvaluatesEveryRowAgain) {
    const auto view = DBGMEMORYSTATE().New();
    view->add();
    // Adding has already logged eight evaluations; clearing them lets the count below stand for
    // the refresh alone.
    kernel->macroLog.clear();
    // Just the handle count changes from 1 to 2. It is the eighth row, so one record {8, 1} is
    // expected, although all eight rows are evaluated.
    kernel->macroHandler = [](const std::string& text) -> std::optional<std::string> {
        return ScriptedKernel::typed("N", text == "Memory(5)" ? "2" : "1");
    };
    Value changes;
    EXPECT_EQ(view->refresh(changes), 1);
    EXPECT_EQ(kernel->macroLog.size(), 8u);
    ASSERT_EQ(changes.len(), 1u);
    EXPECT_EQ(changes.at(1).at(1), Value(8));
    EXPECT_EQ(changes.at(1).at(2), Value(1));
}

}  // namespace
}  // namespace orl::test
