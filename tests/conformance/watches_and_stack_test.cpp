// Watches and the call stack over both kernels: watches that lose and regain their variables
// as the frame changes, a read-only watch refused; the call stack of a method called by new,
// its list, and the frames after the method returns.
#include "conformance_fixture.h"
#include "customers_play.h"

namespace orl::test {
namespace {

TEST_P(Conformance, WatchesFollowTheFrameTheyAreEvaluatedIn) {
    const std::string file = source("customers");
    // One stop is enough, because go is the one run command here; setProcedure changes the frame
    // without running the program.
    script([&](ScriptedKernel& k) { customers::program(k, file); },
           {[&](ScriptedKernel& k) { customers::inShowCustomer(k, file, 50, 42); }});
    const auto session = loaded("customers");
    ASSERT_EQ(session->setBreakpoint(file, 50), Value(true));
    ASSERT_EQ(session->go(), Value(true));
    const auto watches = DBGEXPRESSIONLIST().New(session);
    // The 1 returned is not the new watch's position, since the second and third add return 1 as
    // well.
    EXPECT_EQ(watches->add("nCount * 2", "nCount * 2"), 1);
    EXPECT_EQ(watches->add("oCust:cName", "oCust:cName"), 1);
    EXPECT_EQ(watches->add("aPage[2]", "aPage[2]"), 1);
    // aPage belongs to MAIN, so in ShowCustomer its watch is still accepted but holds NIL with
    // type U and .F. in the last column. The first row is 42 * 2 = 84.
    EXPECT_EQ(row(watches->getItemsAsArray()),
              row({Value::array({"nCount * 2", "84", "N", "result", "", ".T."}),
                   Value::array({"oCust:cName", "Miller", "C", "result", "", ".T."}),
                   Value::array({"aPage[2]", "NIL", "U", "result", "", ".F."})}));
    Value result;
    EXPECT_EQ(watches->modifyVar(1, "7", {}, result), Value(false)) << "a watch without a set "
                                                                       "expression is read only";
    // The caller's frame: aPage is visible there, oCust too.
    ASSERT_EQ(session->setProcedure("MAIN", 1, 0), Value(true));
    Value changes = Value::array();
    // The count is of changed watches. nCount and oCust give the same results in MAIN as in
    // ShowCustomer, so aPage[2] alone counts.
    EXPECT_EQ(watches->refresh(changes), 1);
    // The watch went from NIL to 20, from U to N and from .F. to .T., and the fifth column marks
    // all three; a change of value alone is marked with a plain v in the typical stop test.
    EXPECT_EQ(row(watches->getItems(3)), row({"aPage[2]", "20", "N", "result", "vdV", ".T."}));
    EXPECT_EQ(row(watches->getItems(2)), row({"oCust:cName", "Miller", "C", "result", "", ".T."}));
    EXPECT_EQ(session->unload(), Value(true));
}

// (The breakpoint reaches the method itself; a step into new is the next case.)
TEST_P(Conformance, TheCallStackOfAMethodCalledByNew) {
    const std::string file = source("customers");
    script([&](ScriptedKernel& k) { customers::program(k, file); },
           {[&](ScriptedKernel& k) { customers::inPersonInit(k, file); }});
    const auto session = loaded("customers");
    ASSERT_EQ(session->setBreakpoint(file, 13), Value(true));
    ASSERT_EQ(session->go(), Value(true));
    EXPECT_EQ(session->getCurrentLine(), Value(13));
    EXPECT_EQ(session->getCallStack(),
              (std::vector<std::string>{"0:13:(I)PERSON:INIT:" + file, "1:41:MAIN:" + file}));
    const auto stack = DBGCALLSTACKLIST().New(session);
    // The 2 is not the number of frames: a thread list with a single row also returns 2 from its
    // refresh in the typical stop test.
    EXPECT_EQ(stack->refresh(), 2);
    EXPECT_EQ(row(stack->getItemsAsArray()),
              row({Value::array({file, "(I)PERSON:INIT", "13", "0", "", ""}),
                   Value::array({file, "MAIN", "41", "1", "", ""})}));
    // Self is not listed among the locals, yet the expression below can reach the new object
    // through it.
    const VariableVector locals = session->getLocalVariables();
    ASSERT_EQ(locals.size(), 2u);
    EXPECT_EQ(locals[0]->getName(), Value("cName"));
    EXPECT_EQ(locals[1]->getName(), Value("dBorn"));
    EXPECT_EQ(session->executeMacro("Self:cName")->getValue(), Value(""));
    EXPECT_EQ(session->unload(), Value(true));
}

TEST_P(Conformance, AStepIntoNewStopsAtTheFirstLineOfInit) {
    const std::string file = source("customers");
    script([&](ScriptedKernel& k) { customers::program(k, file); },
           {[&](ScriptedKernel& k) { customers::inMainAt(k, file, 41); },
            [&](ScriptedKernel& k) { customers::inPersonInit(k, file); }});
    const auto session = loaded("customers");
    ASSERT_EQ(session->setBreakpoint(file, 41), Value(true));
    ASSERT_EQ(session->go(), Value(true));
    ASSERT_EQ(session->getCurrentLine(), Value(41));
    EXPECT_EQ(session->stepInto(), Value(true));
    EXPECT_EQ(session->getCurrentLine(), Value(13));
    // The stack must equal the one reached by a breakpoint in the case before, whichever way init
    // was entered.
    EXPECT_EQ(session->getCallStack(),
              (std::vector<std::string>{"0:13:(I)PERSON:INIT:" + file, "1:41:MAIN:" + file}));
    EXPECT_EQ(session->unload(), Value(true));
}

}  // namespace
}  // namespace orl::test
