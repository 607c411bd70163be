// Reads at a stop through the agent: locals with values and types, a variable list refreshed
// after a step, an array exploded and paged, an object's members with its super class, watches,
// a local modified, the call-stack list, threads, files, modules and procedures.
#include "agent_fixture.h"

namespace orl::test {
namespace {

// Turns rows into text so that a failed comparison prints both sides readably. A braced list picks
// the second overload, which wraps its elements in an array; a list holding one array therefore
// compares as an array within an array.
std::string row(const Value& items) { return valueToText(items); }
std::string row(std::initializer_list<Value> texts) { return valueToText(Value::array(texts)); }

// The tests below lean on fixed facts of the inspect program: MAIN has five locals in the order
// nCount, cName, aItems, oCust, i, and element n of aItems holds n * 10. A change to that program
// shifts the line numbers, indexes and values used here.
class Inspection : public AgentTest {
protected:
    // Stopped at line 24 of inspect.tvx: nCount 43, the array filled, the object made.
    std::shared_ptr<DebugAPI> stopped() {
        // The checks are EXPECT_ because ASSERT_ returns without a value and cannot stand in a
        // function that returns the session. After a failure here the test still goes on with
        // whatever session it got.
        auto session = loaded("inspect");
        EXPECT_EQ(session->setBreakpoint(source("inspect"), 24), Value(true));
        EXPECT_EQ(session->go(), Value(true));
        EXPECT_EQ(session->getCurrentLine(), Value(24));
        return session;
    }
};

TEST_F(Inspection, LocalsCarryTheirValuesAndTypes) {
    const auto session = stopped();
    const VariableVector locals = session->getLocalVariables();
    struct Expected {
        const char* name;
        const char* letter;
        const char* value;
    };
    // A null value skips the comparison of the value text: the array and the object are checked by
    // name and type letter only. The loop variable reads 31 because a loop over 30 elements leaves
    // its counter one past the end.
    const Expected expected[] = {
        {"nCount", "N", "43"},   {"cName", "C", "Miller"}, {"aItems", "A", nullptr},
        {"oCust", "O", nullptr}, {"i", "N", "31"},
    };
    // Must hold before the loop, which uses one index for both the locals and the expected rows.
    ASSERT_EQ(locals.size(), std::size(expected));
    for (std::size_t i = 0; i < locals.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(locals[i]->getName(), Value(expected[i].name));
        EXPECT_EQ(locals[i]->getDataType(), Value(expected[i].letter));
        if (expected[i].value) {
            EXPECT_EQ(locals[i]->getValueStr(), Value(expected[i].value));
        }
    }
    EXPECT_EQ(session->executeMacro("Len(aItems)")->getValue(), Value(30));
    Value error;
    // A failed evaluation returns a null pointer and puts the reason into error. The message gives
    // the name in upper case, although the expression spells it cMissing.
    EXPECT_EQ(session->executeMacro("cMissing + 1", error), nullptr);
    EXPECT_EQ(error, Value("variable does not exist: CMISSING"));
    EXPECT_EQ(session->executeMacro("1 +", error), nullptr);
    EXPECT_EQ(error, Value("syntax error"));
    EXPECT_EQ(session->unload(), Value(true));
}

TEST_F(Inspection, AnEvaluationRunsCodeWithoutStoppingAtItsBreakpoints) {
    const auto session = stopped();
    ASSERT_EQ(session->setBreakpoint(source("inspect"), 30), Value(true));
    EXPECT_EQ(session->executeMacro("Total(5)")->getValue(), Value(10));
    EXPECT_EQ(session->executeMacro("oCust:cName + \"!\"")->getValue(), Value("Miller!"));
    Value error;
    EXPECT_EQ(session->executeMacro("Total(\"x\")", error), nullptr);
    EXPECT_EQ(error, Value("argument error: *"));
    EXPECT_EQ(session->getCurrentLine(), Value(24)) << "still where it stopped";
    EXPECT_EQ(session->go(), Value(true));
    EXPECT_EQ(session->getCurrentLine(), Value(30)) << "the breakpoint holds for the program";
    EXPECT_EQ(session->unload(), Value(true));
}

TEST_F(Inspection, AVariableListMarksTheRowAStepChanged) {
    auto session = loaded("inspect");
    ASSERT_EQ(session->setBreakpoint(source("inspect"), 23), Value(true));
    ASSERT_EQ(session->go(), Value(true));
    const auto list = DBGVARIABLELIST().New(session);
    // The pattern takes in all five locals of MAIN, and add returns the number of rows.
    ASSERT_EQ(list->add("*", ST_LOCAL), 5);
    // The columns checked are name, value, type letter, scope, change mark and a logical. The mark
    // is empty until a refresh finds a difference.
    EXPECT_EQ(row(list->getItems(1)), row({"nCount", "42", "N", "local", "", ".T."}));
    EXPECT_EQ(session->stepOver(), Value(true));
    Value changes = Value::array();
    // The return value counts the changed rows, here 1, while changes receives a single pair for
    // them. Row 1 then carries the mark "v" for a changed value, and row 2 keeps an empty mark.
    EXPECT_EQ(list->refresh(changes), 1);
    EXPECT_EQ(row(changes), row({Value::array({1, 1})}));
    EXPECT_EQ(row(list->getItems(1)), row({"nCount", "43", "N", "local", "v", ".T."}));
    EXPECT_EQ(row(list->getItems(2)), row({"cName", "Miller", "C", "local", "", ".T."}));
    EXPECT_EQ(session->unload(), Value(true));
}

TEST_F(Inspection, AListThatFollowsTheProcedureIsRebuiltInACalledOne) {
    auto session = loaded("inspect");
    ASSERT_EQ(session->setBreakpoint(source("inspect"), 25), Value(true));
    ASSERT_EQ(session->go(), Value(true));
    const auto list = DBGVARIABLELIST().New(session);
    // These settings are what lets a later refresh replace the rows once the program stands in
    // another procedure; add still has to fill the list for the first time.
    list->setList("*", ST_LOCAL, {}, true);
    ASSERT_EQ(list->add("*", ST_LOCAL), 5);
    Value changes = Value::array();
    EXPECT_EQ(list->refresh(changes), 0) << "the same procedure, nothing changed";
    EXPECT_EQ(session->stepInto(), Value(true));
    ASSERT_EQ(session->getCurrentLine(), Value(30));
    // Each refresh gets a fresh array, so that what an earlier one reported cannot mix with the
    // new result.
    changes = Value::array();
    // The five rows of MAIN give way to the two of Total, and both count as changed. Their marks
    // are empty all the same, since a rebuilt row has no earlier value to differ from.
    EXPECT_EQ(list->refresh(changes), 2);
    ASSERT_EQ(list->count(), 2u);
    EXPECT_EQ(row(list->getItems(1)), row({"nValue", "43", "N", "local", "", ".T."}));
    EXPECT_EQ(row(list->getItems(2)), row({"nSum", "NIL", "U", "local", "", ".T."}));
    EXPECT_EQ(session->stepOver(), Value(true));
    changes = Value::array();
    EXPECT_EQ(list->refresh(changes), 1);
    EXPECT_EQ(row(list->getItems(2)), row({"nSum", "86", "N", "local", "vd", ".T."}));
    EXPECT_EQ(session->unload(), Value(true));
}

TEST_F(Inspection, AnArrayIsExplodedAndPaged) {
    const auto session = stopped();
    const VariableVector locals = session->getLocalVariables();
    ASSERT_EQ(locals.size(), 5u);
    // Index 2 is aItems, by the order of the locals. Without arguments the whole array is
    // exploded.
    const auto all = locals[2]->explode();
    ASSERT_NE(all, nullptr);
    ASSERT_EQ(all->count(), 30u);
    EXPECT_EQ(row(all->getItems(1)), row({"aItems[1]", "10", "N", "local", "", ".T."}));
    EXPECT_EQ(row(all->getItems(30)), row({"aItems[30]", "300", "N", "local", "", ".T."}));
    // The arguments are the first element and the number of elements: 11 and 5 give elements 11 to
    // 15. Rows of a page count from 1 again, but their names keep the index in the array, so row 5
    // is aItems[15] with 150.
    const auto page = locals[2]->explode(11, 5);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->count(), 5u);
    EXPECT_EQ(row(page->getItems(1)), row({"aItems[11]", "110", "N", "local", "", ".T."}));
    EXPECT_EQ(row(page->getItems(5)), row({"aItems[15]", "150", "N", "local", "", ".T."}));
    // An element changed through its handle text is the program's own element.
    const std::string handle = locals[2]->getSysData().at(SD_HANDLE_TEXT).asString();
    // Element 3 held 30. The program prints nCount and this element at its end, so "done 43 42"
    // proves that the assignment reached the array itself and not a copy.
    ASSERT_NE(session->executeMacro(handle + "[3] := 42"), nullptr);
    EXPECT_EQ(session->go(), Value(true));
    EXPECT_NE(output().find("done 43 42"), std::string::npos);
    EXPECT_EQ(session->unload(), Value(true));
}

TEST_F(Inspection, AnObjectShowsItsMembersAndThoseOfItsSuperClass) {
    const auto session = stopped();
    const VariableVector locals = session->getLocalVariables();
    ASSERT_EQ(locals.size(), 5u);
    // Index 3 is oCust. Its members come as one flat list of two rows, and their scope reads
    // "member" instead of "local".
    const auto members = locals[3]->explode();
    ASSERT_NE(members, nullptr);
    ASSERT_EQ(members->count(), 2u);
    EXPECT_EQ(row(members->getItems(1)), row({"nId", "7", "N", "member", "", ".T."}));
    EXPECT_EQ(row(members->getItems(2)), row({"cName", "Miller", "C", "member", "", ".T."}));
    // Asks the kernel itself, since the list above shows the members but not the super class
    // heading that this text carries.
    const Value text = kernel->_DBGGETMEMBER(locals[3]->getHandle(), 1);
    EXPECT_NE(text.asString().find("\nSuper Classes:\n"), std::string::npos) << text.asString();
    EXPECT_EQ(session->unload(), Value(true));
}

TEST_F(Inspection, WatchesAndAModifiedLocalReachTheProgram) {
    const auto session = stopped();
    const auto watches = DBGEXPRESSIONLIST().New(session);
    // The row shows the result of the expression, 43 * 2 = 86, and add returns the count of rows,
    // now 1.
    EXPECT_EQ(watches->add("nCount * 2", "nCount * 2"), 1);
    EXPECT_EQ(row(watches->getItems(1)), row({"nCount * 2", "86", "N", "result", "", ".T."}));
    const VariableVector locals = session->getLocalVariables();
    ASSERT_FALSE(locals.empty());
    Value error;
    // The new value is given as text. Index 0 is nCount, which the watch depends on.
    ASSERT_TRUE(locals[0]->modify("100", {}, error)) << valueToText(error);
    Value changes = Value::array();
    // The program has not run since the change, so the refresh must evaluate the expression anew:
    // 100 * 2 = 200.
    EXPECT_EQ(watches->refresh(changes), 1);
    EXPECT_EQ(row(watches->getItems(1)), row({"nCount * 2", "200", "N", "result", "v", ".T."}));
    EXPECT_EQ(session->go(), Value(true));
    EXPECT_NE(output().find("count 100\n"), std::string::npos) << output();
    EXPECT_EQ(session->unload(), Value(true));
}

TEST_F(Inspection, TheCallStackListAndTheThreadsShowTheStop) {
    auto session = loaded("inspect");
    ASSERT_EQ(session->setBreakpoint(source("inspect"), 30), Value(true));
    ASSERT_EQ(session->go(), Value(true));
    const auto stack = DBGCALLSTACKLIST().New(session);
    EXPECT_EQ(stack->refresh(), 2);
    EXPECT_EQ(row(stack->getItemsAsArray()),
              row({Value::array({source("inspect"), "TOTAL", "30", "0", "", ""}),
                   Value::array({source("inspect"), "MAIN", "25", "1", "", ""})}));
    EXPECT_EQ(stack->refresh(), 0) << "an unchanged call stack keeps its rows";
    // The caller's frame made the context of reads and evaluations.
    ASSERT_EQ(kernel->_DBGSETPROCEDURE(session->handle, "MAIN", 1, 0), Value(true));
    // Five locals are those of MAIN; Total, where the program really stands, has two. nCount can
    // be evaluated for the same reason.
    EXPECT_EQ(session->getLocalVariables().size(), 5u);
    EXPECT_EQ(session->executeMacro("nCount")->getValue(), Value(43));
    // A procedure that is not on the call stack is refused.
    EXPECT_EQ(kernel->_DBGSETPROCEDURE(session->handle, "NOSUCH", Value(), 0), Value(false));
    const auto threads = session->getThreads();
    ASSERT_EQ(threads.size(), 1u);
    EXPECT_EQ(threads[0]->getXid(), 1);
    EXPECT_EQ(threads[0]->getHandle(), 1);
    EXPECT_TRUE(threads[0]->isRunning());
    EXPECT_TRUE(threads[0]->hasFocus());
    EXPECT_TRUE(threads[0]->isEnabled());
    EXPECT_EQ(threads[0]->setFocus(), Value(true));
    EXPECT_EQ(threads[0]->disable(), Value(false)) << "the only thread must run on";
    // No thread has the number 99. The call returns false, and the reason has to be fetched
    // separately as the last error.
    EXPECT_EQ(kernel->_DBGENABLETHREAD(session->handle, 99), Value(false));
    EXPECT_EQ(kernel->_DBGLASTERROR(), Value(258));
    EXPECT_EQ(row(session->getFiles()), row({source("inspect")}));
    EXPECT_EQ(row(session->getModules()), row({"INSPECT"}));
    EXPECT_EQ(row(session->getProceduresOfFile(source("inspect"))),
              row({"(I)PERSON:INIT", "MAIN", "TOTAL"}));
    EXPECT_EQ(session->getFirstLineOfProcedure(source("inspect"), "(I)PERSON:INIT"), Value(7));
    // The procedure's first line is 29, although a step into the call stops at 30.
    EXPECT_EQ(session->getFirstLineOfProcedure(source("inspect"), "TOTAL"), Value(29));
    EXPECT_EQ(session->unload(), Value(true));
}

}  // namespace
}  // namespace orl::test
