// The typical stop over both kernels: breakpoints with a condition and a message file, the
// load that sets them, go to the stop, the breakpoint processed, locals in two display styles,
// the object explored with its super class, the local-variable window from the command line,
// watches, the thread and call-stack windows, steps that change a value, a value changed by
// the user, the run to the end and the unload.
#include "conformance_fixture.h"
#include "customers_play.h"

namespace orl::test {
namespace {

TEST_P(Conformance, TheTypicalStopFromBreakpointsToUnload) {
    const std::string file = source("customers");
    const std::string messageFile = directory.file("hits.log");
    script([&](ScriptedKernel& k) { customers::program(k, file); },
           {[&](ScriptedKernel& k) { customers::inShowCustomer(k, file, 50, 42); },
            [&](ScriptedKernel& k) { customers::inShowCustomer(k, file, 51, 42); },
            [&](ScriptedKernel& k) { customers::inShowCustomer(k, file, 52, 43); },
            [&](ScriptedKernel& k) { customers::inMainAfterTheCall(k, file, 100); },
            customers::ended});

    const auto session = DEBUGAPI().New();
    ASSERT_EQ(session->setBreakpoint(file, 50), Value(true));
    ASSERT_EQ(session->setBreakpoint(file, 44), Value(true));
    Value breakpoint = deepCopy(session->getBreakpointOfFile(file, 50));
    breakpoint.set(BP_CONDITION, "nCount > 40");
    breakpoint.set(BP_MESSAGE_ACTION, BP_MESSAGE_TO_FILE);
    breakpoint.set(BP_MESSAGE_FILE, messageFile);
    ASSERT_TRUE(session->modifyBreakpoint(file, breakpoint));
    ASSERT_TRUE(session->load(program("customers")));
    EXPECT_EQ(session->getBreakpointState(file, 50), Value(BP_STATE_SET));
    EXPECT_EQ(session->getBreakpointState(file, 44), Value(BP_STATE_SET));
    const auto threads = DBGTHREADLIST().New(session);
    threads->refresh();

    // go stops at the breakpoint; it is counted, its condition holds, its message is written.
    EXPECT_EQ(session->go(), Value(true));
    EXPECT_EQ(session->getCurrentFile(), Value(file));
    EXPECT_EQ(session->getCurrentLine(), Value(50));
    bool stop = false;
    EXPECT_TRUE(session->ProcessUserBreakpoint(stop));
    EXPECT_TRUE(stop);
    EXPECT_EQ(session->getBreakpointOfFile(file, 50).at(BP_HIT_COUNT), Value(1));
    EXPECT_EQ(directory.read("hits.log"), "BREAKPOINT AT SHOWCUSTOMER(), LINE: 50\r\n");

    // The locals of the called procedure, in two display styles.
    const VariableVector locals = session->getLocalVariables();
    ASSERT_EQ(locals.size(), 3u);
    EXPECT_EQ(locals[0]->getName(), Value("oCust"));
    EXPECT_EQ(locals[0]->getDataType(), Value("O"));
    EXPECT_EQ(locals[0]->getValueStr(), Value("Object of Class CUSTOMER"));
    EXPECT_EQ(locals[1]->getName(), Value("nCount"));
    EXPECT_EQ(locals[1]->getValueStr(), Value("42"));
    EXPECT_EQ(locals[2]->getName(), Value("cName"));
    EXPECT_EQ(locals[2]->getValueStr(), Value("Miller"));
    EXPECT_TRUE(locals[1]->setVarStyleIndex(3));
    EXPECT_EQ(locals[1]->getValueStr(), Value("0x0000002A"));
    EXPECT_TRUE(locals[2]->setVarStyleIndex(2));
    EXPECT_EQ(locals[2]->getValueStr(), Value("4D 69 6C 6C 65 72 "));

    // The object explored: its own member, then its super class's.
    const auto members = locals[0]->explode();
    ASSERT_NE(members, nullptr);
    ASSERT_EQ(members->count(), 3u);
    EXPECT_EQ(row(members->getItems(1)), row({"nId", "7", "N", "member", "", ".T."}));
    EXPECT_EQ(row(members->getItems(2)), row({"cName", "Miller", "C", "member", "", ".T."}));
    EXPECT_EQ(row(members->getItems(3)), row({"dBorn", "19841224", "D", "member", "", ".T."}));

    // The local-variable window from the command line, the watches, threads and call stack.
    const auto command = DBGCOMMAND().New(session);
    const auto window = command->_execute("ll").as<DbgAdaptedVarList>();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->count(), 3u);
    EXPECT_EQ(row(window->getItems(2)), row({"nCount", "42", "N", "local", "", ".T."}));
    const auto watches = DBGEXPRESSIONLIST().New(session);
    EXPECT_EQ(watches->add("nCount * 2", "nCount * 2"), 1);
    EXPECT_EQ(watches->add("Twice(nCount)", "Twice(nCount)"), 1);
    EXPECT_EQ(row(watches->getItems(1)), row({"nCount * 2", "84", "N", "result", "", ".T."}));
    EXPECT_EQ(threads->refresh(), 2);
    ASSERT_EQ(threads->count(), 1u);
    const auto stack = DBGCALLSTACKLIST().New(session);
    EXPECT_EQ(stack->refresh(), 2);
    EXPECT_EQ(row(stack->getItemsAsArray()),
              row({Value::array({file, "SHOWCUSTOMER", "50", "0", "", ""}),
                   Value::array({file, "MAIN", "43", "1", "", ""})}));

    // A step over a line that changes nothing, then over the one that counts.
    EXPECT_EQ(session->stepOver(), Value(true));
    EXPECT_EQ(session->getCurrentLine(), Value(51));
    EXPECT_FALSE(session->ProcessUserBreakpoint(stop)) << "no breakpoint at a step's stop";
    Value changes = Value::array();
    EXPECT_EQ(window->refresh(changes), 0);
    EXPECT_EQ(session->stepOver(), Value(true));
    EXPECT_EQ(session->getCurrentLine(), Value(52));
    changes = Value::array();
    EXPECT_EQ(window->refresh(changes), 1);
    EXPECT_EQ(row(changes), row({Value::array({2, 1})}));
    EXPECT_EQ(row(window->getItems(2)), row({"nCount", "43", "N", "local", "v", ".T."}));
    changes = Value::array();
    EXPECT_EQ(watches->refresh(changes), 1);
    EXPECT_EQ(row(watches->getItems(1)), row({"nCount * 2", "86", "N", "result", "v", ".T."}));
    EXPECT_EQ(row(watches->getItems(2)), row({"Twice(nCount)", "86", "N", "result", "v", ".T."}));
    EXPECT_EQ(stack->refresh(), 2) << "a new line in the top frame rebuilds the call stack";
    EXPECT_EQ(row(stack->getItemsAsArray(1)), row({file, "SHOWCUSTOMER", "52", "0", "", ""}));

    // The user changes the value; the window shows it at its next refresh.
    Value error;
    EXPECT_TRUE(window->getVariable(2)->modify("100", {}, error)) << row(error);
    changes = Value::array();
    EXPECT_EQ(window->refresh(changes), 1);
    EXPECT_EQ(row(window->getItems(2)), row({"nCount", "100", "N", "local", "v", ".T."}));

    // Back in the caller the variable passed by reference holds it; then the end.
    EXPECT_EQ(session->go(), Value(true));
    EXPECT_EQ(session->getCurrentLine(), Value(44));
    EXPECT_TRUE(session->ProcessUserBreakpoint(stop));
    EXPECT_TRUE(stop);
    EXPECT_EQ(session->executeMacro("nCount")->getValue(), Value(100));
    EXPECT_EQ(session->go(), Value(true));
    EXPECT_EQ(session->isRunning(), Value(0));
    EXPECT_EQ(session->getExitMessage(), "Program terminated, Exit Code: 0");
    EXPECT_EQ(session->unload(), Value(true));
    EXPECT_EQ(session->handle, Value(0));
    EXPECT_EQ(directory.read("hits.log"), "BREAKPOINT AT SHOWCUSTOMER(), LINE: 50\r\n\r\n");
}

}  // namespace
}  // namespace orl::test
