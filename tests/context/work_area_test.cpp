// Work areas: the work-area variable, the list's refresh from the debuggee's answers, and
// selecting another area in the debuggee.
#include "orldapi/context/work_area.h"

#include <gtest/gtest.h>

#include <map>

#include "kernel_fixture.h"
#include "orldapi/context/work_area_list.h"
#include "orldapi/core/value_text.h"
#include "orldapi/session/debug_api.h"

namespace orl {
namespace {

using test::ScriptedKernel;

// A debuggee with open work areas: alias -> number, and the current area's number.
class WorkAreaTest : public test::ScriptedKernelTest {
protected:
    std::shared_ptr<DebugAPI> session = DEBUGAPI().New();
    // A vector of pairs keeps the order, which decides the positions of the items in the list.
    std::vector<std::pair<std::string, int>> areas;  // in the debuggee's order
    // Changed by open() alone. A successful dbSelectArea leaves it as it is, so a mark that moves
    // after setCurrent was moved by the list itself.
    int selected = 0;
    bool selectSucceeds = true;

    void SetUp() override {
        session->handle = 2;
        // The handler reads the fixture's fields at each call, so a later open() takes effect at
        // the next refresh without installing it again.
        kernel->macroHandler = [this](const std::string& expression) { return answer(expression); };
    }

    void open(std::vector<std::pair<std::string, int>> newAreas, int current) {
        areas = std::move(newAreas);
        selected = current;
    }

    // Plays the debuggee by comparing the whole expression text. With CUST at 1 and ORDERS at 3,
    // WorkSpaceList() gives {"CUST", "ORDERS"} and Select("ORDERS") gives 3. An expression that
    // matches nothing gets nullopt.
    std::optional<std::string> answer(const std::string& expression) {
        if (expression == "WorkSpaceList()") {
            std::string text = "{";
            for (std::size_t i = 0; i < areas.size(); ++i)
                text += (i ? ", \"" : "\"") + areas[i].first + "\"";
            return ScriptedKernel::typed("A", text + "}");
        }
        if (expression == "Select()") return ScriptedKernel::typed("N", std::to_string(selected));
        for (const auto& [alias, number] : areas)
            if (expression == "Select(\"" + alias + "\")")
                return ScriptedKernel::typed("N", std::to_string(number));
        // Only the start is compared, so any area number is accepted. With selectSucceeds false
        // the expression falls through to nullopt, which is how a failed selection is played.
        if (expression.rfind("dbSelectArea('", 0) == 0 && selectSucceeds)
            return ScriptedKernel::typed("N", "0");
        return std::nullopt;
    }

    // Positions count from 1. The result is null if the variable there is not a work area.
    static std::shared_ptr<DBGWorkArea> areaAt(const DBGVariableList& list, std::size_t i) {
        return std::dynamic_pointer_cast<DBGWorkArea>(list.getVariable(i));
    }

    // Each item as "number alias" with a "*" for the current one.
    static std::vector<std::string> shown(const DBGVariableList& list) {
        std::vector<std::string> rows;
        for (std::size_t i = 1; i <= list.count(); ++i) {
            const auto area = areaAt(list, i);
            // This row can't match an expected list, so a wrong item type fails the comparison
            // instead of dereferencing null.
            if (!area) return {"not a work area"};
            rows.push_back(area->getSelect().asString() + " " + area->getAlias().asString() +
                           (area->getCurrent().isTrue() ? "*" : ""));
        }
        return rows;
    }
};

TEST_F(WorkAreaTest, FirstRefreshCreatesOneWorkAreaPerAlias) {
    // The gap between the numbers 1 and 3 shows that an item carries the area's number and not its
    // position in the list.
    open({{"CUST", 1}, {"ORDERS", 3}}, 3);
    const auto list = DBGWORKAREALIST().New(session);
    Value changes;
    EXPECT_EQ(list->refresh(changes), 2);
    EXPECT_EQ(shown(*list), (std::vector<std::string>{"1 CUST", "3 ORDERS*"}));
    EXPECT_EQ(areaAt(*list, 1)->getDataType(), Value("WA"));
    EXPECT_EQ(areaAt(*list, 1)->getOwner(), session);
    EXPECT_EQ(list->className(), "DBGWorkAreaList");
}

// One step of a refresh sequence: the debuggee's areas before it, and what it must give.
struct AreaStep {
    const char* label;
    std::vector<std::pair<std::string, int>> areas;
    int selected;
    int result;
    std::string changes;
    // Unlike changed threads, changed areas are updated in place: result 1 keeps the objects, and
    // only a rebuild replaces them.
    bool sameItems;
    std::vector<std::string> shown;
};

// The order of the steps matters, because a change flag set in one step is reported once more when
// it goes back in the next. Selecting ORDERS therefore gives {{1, 1}, {2, 1}} twice before the
// list is quiet. CUST moving from area 1 to 2 reports position 1 alone, and a third alias forces a
// rebuild.
TEST_F(WorkAreaTest, RefreshFollowsTheDebuggeeStepByStep) {
    const std::vector<std::pair<std::string, int>> two = {{"CUST", 1}, {"ORDERS", 3}};
    const std::vector<std::pair<std::string, int>> three = {
        {"CUST", 1}, {"ORDERS", 3}, {"ITEMS", 4}};
    const AreaStep steps[] = {
        {"first refresh", two, 1, 2, "NIL", false, {"1 CUST*", "3 ORDERS"}},
        // New entries carry the change flag; the refresh after them reports it going back.
        {"flags go back to 0", two, 1, 1, "{{1, 1}, {2, 1}}", true, {"1 CUST*", "3 ORDERS"}},
        {"unchanged", two, 1, 0, "{}", true, {"1 CUST*", "3 ORDERS"}},
        // Both entries flipped their current flag; neither area became invalid.
        {"other area selected", two, 3, 1, "{{1, 1}, {2, 1}}", true, {"1 CUST", "3 ORDERS*"}},
        {"settled", two, 3, 1, "{{1, 1}, {2, 1}}", true, {"1 CUST", "3 ORDERS*"}},
        {"unchanged again", two, 3, 0, "{}", true, {"1 CUST", "3 ORDERS*"}},
        {"alias reopened in another area",
         {{"CUST", 2}, {"ORDERS", 3}},
         3,
         1,
         "{{1, 1}}",
         true,
         {"2 CUST", "3 ORDERS*"}},
        {"third table opened", three, 4, 2, "NIL", false, {"1 CUST", "3 ORDERS", "4 ITEMS*"}},
    };
    const auto list = DBGWORKAREALIST().New(session);
    for (const AreaStep& step : steps) {
        SCOPED_TRACE(step.label);
        open(step.areas, step.selected);
        const std::vector<ItemPtr> before = list->getItems();
        Value changes;
        EXPECT_EQ(list->refresh(changes), step.result);
        EXPECT_EQ(valueToText(changes), step.changes);
        if (!before.empty()) {
            EXPECT_EQ(list->getItems() == before, step.sameItems);
        }
        EXPECT_EQ(shown(*list), step.shown);
        for (const ItemPtr& item : list->getItems()) EXPECT_TRUE(item->getValid());
        // Column 6 of the rows marks the current area, the validity stays the item's own.
        for (std::size_t i = 1; i <= list->count(); ++i)
            EXPECT_EQ(list->getItemsAsArray(i).at(6),
                      Value(areaAt(*list, i)->getCurrent().isTrue() ? ".T." : ".F."));
    }
}

TEST_F(WorkAreaTest, FailedOrUnusableAnswersLeaveTheDataAsTheyWere) {
    // The debuggee moves on from two areas to three, but one of its answers cannot be used.
    // A failure before the number of areas is compared changes nothing (0); one after it
    // ends with the status reached (2), and the list is rebuilt from its unchanged data.
    const struct {
        const char* label;
        std::map<std::string, std::string> answers;  // override the debuggee's answers
        int result;
        // Shows where the refresh stops. When ORDERS fails, ITEMS must not be asked for any more.
        // When Select() fails, no alias may be looked up, hence the opening quote in that row's
        // text.
        const char* neverEvaluated;  // no expression sent to the debuggee may hold it
    } cases[] = {
        {"work-space list fails", {{"WorkSpaceList()", ScriptedKernel::error("no")}}, 0, "Select("},
        {"work-space list is no array", {{"WorkSpaceList()", "N: 5"}}, 0, "Select("},
        {"work-space list text without braces", {{"WorkSpaceList()", "A: CUST"}}, 0, "Select("},
        {"current area fails", {{"Select()", ScriptedKernel::error("no")}}, 0, "Select(\""},
        {"one alias fails", {{"Select(\"ORDERS\")", ScriptedKernel::error("no")}}, 2, "ITEMS"},
        {"alias with a line end",
         {{"WorkSpaceList()", "A: {\"CUST\", \"X\nQuit()\", \"ITEMS\"}"}},
         2,
         "Quit"},
        {"alias that is no text", {{"WorkSpaceList()", "A: {\"CUST\", 7, \"ITEMS\"}"}}, 2, "ITEMS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        open({{"CUST", 1}, {"ORDERS", 3}}, 1);
        const auto list = DBGWORKAREALIST().New(session);
        Value ignored;
        list->refresh(ignored);
        // The second refresh lets the change flags of the new entries go back to 0, so the refresh
        // under test starts from settled data.
        list->refresh(ignored);
        open({{"CUST", 1}, {"ORDERS", 3}, {"ITEMS", 4}}, 4);
        // The overrides come after the two refreshes above, which need usable answers to build the
        // starting list.
        kernel->macroAnswers = c.answers;
        // Without this the log would still hold the lookups of the earlier refreshes, and the
        // search for "Select(" would find those.
        kernel->macroLog.clear();
        Value changes;
        EXPECT_EQ(list->refresh(changes), c.result);
        // The mark stays on CUST although the debuggee now has area 4 selected: nothing from the
        // broken answer may get into the list.
        EXPECT_EQ(shown(*list), (std::vector<std::string>{"1 CUST*", "3 ORDERS"}));
        for (const std::string& evaluated : kernel->macroLog) {
            EXPECT_EQ(evaluated.find(c.neverEvaluated), std::string::npos) << evaluated;
        }
        // The kernel is shared by all cases, so an override left here would spoil the next case's
        // first refreshes.
        kernel->macroAnswers.clear();
    }
}

// setCurrent takes a position in the list and sends the area's number: position 2 becomes
// dbSelectArea('3'). The second alias contains a quote and a call, and the exact log shows that no
// alias text gets into the expression.
TEST_F(WorkAreaTest, SetCurrentSelectsTheAreaByItsNumber) {
    open({{"CUST", 1}, {"X')+Quit()+('", 3}}, 1);
    const auto list = DBGWORKAREALIST().New(session);
    Value ignored;
    list->refresh(ignored);
    kernel->macroLog.clear();
    EXPECT_TRUE(list->setCurrent(1));
    EXPECT_TRUE(list->setCurrent(2));
    EXPECT_EQ(kernel->macroLog,
              (std::vector<std::string>{"dbSelectArea('1')", "dbSelectArea('3')"}));
    // No refresh runs here, so the list has moved the mark itself after the debuggee accepted the
    // selection.
    EXPECT_EQ(shown(*list), (std::vector<std::string>{"1 CUST", "3 X')+Quit()+('*"}));
}

TEST_F(WorkAreaTest, SetCurrentRefusesWithoutChangingAnything) {
    open({{"CUST", 1}, {"ORDERS", 3}}, 1);
    const auto list = DBGWORKAREALIST().New(session);
    Value ignored;
    list->refresh(ignored);
    ASSERT_TRUE(list->setCurrent(1));
    kernel->macroLog.clear();
    // With two items, 3 and 0 lie just outside the valid positions 1 to 2. They are refused before
    // anything is sent, as the empty log shows.
    EXPECT_FALSE(list->setCurrent(3));
    EXPECT_FALSE(list->setCurrent(0));
    EXPECT_TRUE(kernel->macroLog.empty());
    selectSucceeds = false;
    // This position is valid, but the debuggee refuses, so the mark must stay on CUST.
    EXPECT_FALSE(list->setCurrent(2));
    EXPECT_EQ(shown(*list), (std::vector<std::string>{"1 CUST*", "3 ORDERS"}));
}

// The number has to be text made of digits, and at least one. A quote, a minus sign and the empty
// text are refused, and so is the numeric value 2, which is no text.
TEST_F(WorkAreaTest, AnAreaWhoseNumberIsNotDigitsIsNeverSelected) {
    const auto list = DBGWORKAREALIST().New(session);
    for (const Value& select : {Value("1')+Quit()+('"), Value("-1"), Value(""), Value(2)}) {
        SCOPED_TRACE(valueToText(select));
        Value record = Value::array({select, "CUST", "WA", 0, 0, false, 0, 0, 0, 0});
        // Setting the items directly bypasses the refresh, so the list gets numbers that the
        // scripted debuggee would not supply.
        list->setVars({DBGWORKAREA().New(session, record)});
        kernel->macroLog.clear();
        EXPECT_FALSE(list->setCurrent(1));
        EXPECT_TRUE(kernel->macroLog.empty());
    }
}

// The first, second and sixth elements are the area's number, its alias and its current flag. The
// flag is separate from validity: it is false here while the area is valid.
TEST(WorkArea, FieldsOfItsSystemData) {
    const auto area =
        DBGWORKAREA().New(nullptr, Value::array({"3", "ORDERS", "WA", 0, 0, false, 0, 0, 0, 0}));
    EXPECT_EQ(area->getSelect(), Value("3"));
    EXPECT_EQ(area->getAlias(), Value("ORDERS"));
    EXPECT_EQ(area->getCurrent(), Value(false));
    EXPECT_TRUE(area->getValid());
    EXPECT_TRUE(area->setCurrent(true));
    EXPECT_EQ(area->getCurrent(), Value(true));
    // Created for the letter "WA" by the variable factory.
    const auto made = DBGVariable::createVar("WA", nullptr, area->getSysData());
    EXPECT_EQ(made->className(), "DBGWorkArea");
    // The shared pointer still holds the object after destroy, so its validity can be read.
    area->destroy();
    EXPECT_FALSE(area->getValid());
}

}  // namespace
}  // namespace orl
