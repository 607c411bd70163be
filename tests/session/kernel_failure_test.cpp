// A kernel that throws: every public operation still gives its failure answer, and the last
// error then says the kernel could not be talked to.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "kernel_fixture.h"
#include "orldapi/commands/dbg_command.h"
#include "orldapi/context/call_stack_list.h"
#include "orldapi/context/thread_list.h"
#include "orldapi/context/work_area_list.h"
#include "orldapi/core/value_text.h"
#include "orldapi/items/environment_views.h"
#include "orldapi/items/expression_list.h"
#include "orldapi/items/variable_list.h"
#include "orldapi/session/breakpoint_record.h"
#include "orldapi/session/debug_api.h"
#include "orldapi/variables/dbg_variable.h"
#include "orldapi/variables/storage_types.h"

namespace orl {
namespace {

using ::testing::_;
using ::testing::DoAll;
using ::testing::Return;
using ::testing::SetArgReferee;
using ::testing::Throw;

// The number getLastError() must give after a kernel function threw; the loop below pairs it with
// a text that begins "No connection to debugge".
constexpr int kNoConnection = 265;

// Here only macro evaluation is set to throw. Loading, setting breakpoints and reading the
// position have normal answers, so the session can be loaded and stand on a breakpoint before the
// failure strikes.
class ThrowingKernel : public test::MockKernelTest {
protected:
    void SetUp() override {
        ON_CALL(*kernel, _DBGLOADAPPLICATION(_, _, _, _)).WillByDefault(Return(Value(7)));
        ON_CALL(*kernel, _DBGSETUSERBREAKPOINT(_, _, _)).WillByDefault(Return(Value(true)));
        ON_CALL(*kernel, _DBGGETCURRENTFILEANDLINE(_, _, _))
            .WillByDefault(DoAll(SetArgReferee<1>(Value("a.prg")), SetArgReferee<2>(Value(10)),
                                 Return(Value(true))));
        // The kernel itself reports no error, so a 265 seen by the test must come from the
        // session's handling of the exception.
        ON_CALL(*kernel, _DBGLASTERROR()).WillByDefault(Return(Value(0)));
        ON_CALL(*kernel, _DBGEXECUTEMACRO(_))
            .WillByDefault(Throw(std::runtime_error("the debuggee went away")));
        session->setBreakpoint("a.prg", 10);
        // The record shares its storage with the session's table, so set() on this temporary
        // changes the breakpoint itself.
        session->getBreakpointOfFile("a.prg", 10).set(BP_CONDITION, "nCount > 40");
        ASSERT_TRUE(session->load("dir/prog.exe"));
    }

    // Built after the base fixture but before SetUp runs, so the session exists before the default
    // answers above are in place.
    std::shared_ptr<DebugAPI> session = DEBUGAPI().New();
};

// All cases run on one session, one after another, so each must leave it usable and with its last
// error back at 0 for the next.
TEST_F(ThrowingKernel, AThrowingEvaluationGivesEachOperationsFailureAnswer) {
    const struct {
        const char* operation;
        std::function<std::string(DebugAPI&)> run;  // the operation's answer, as text
        const char* answer;
    } cases[] = {
        {"ProcessUserBreakpoint: the condition cannot be evaluated, so it holds",
         [](DebugAPI& api) {
             // stop starts false, so the second .T. proves that the call set it. The record is
             // read afterwards because the failed evaluation rewrites its condition, from "nCount
             // > 40" to "Invalid Condition (nCount > 40)".
             bool stop = false;
             const bool result = api.ProcessUserBreakpoint(stop);
             return valueToText(Value::array({result, stop})) + " " +
                    api.getBreakpointOfFile("a.prg", 10).at(BP_CONDITION).asString();
         },
         "{.T., .T.} Invalid Condition (nCount > 40)"},
        {"executeMacro",
         [](DebugAPI& api) {
             // A failed evaluation gives an empty result, tested here as a boolean, and puts its
             // message into this argument.
             Value errorText;
             const auto result = api.executeMacro("nCount", errorText);
             return std::string(result ? "a variable" : "none") + ", " + errorText.asString();
         },
         "none, No connection to debugge"},
        {"isIdle", [](DebugAPI& api) { return valueToText(api.isIdle()); }, ".T."},
        {"getBaseClassNames",
         [](DebugAPI& api) { return valueToText(api.getBaseClassNames("Person")); }, "{}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation);
        std::string answer;
        ASSERT_NO_THROW(answer = c.run(*session));
        EXPECT_EQ(answer, c.answer);
        // Reading the number does not clear the error: the text asked for next still describes the
        // same failure.
        EXPECT_EQ(session->getLastError(), Value(kNoConnection));
        EXPECT_TRUE(session->getLastErrorStr().starts_with("No connection to debugge"))
            << session->getLastErrorStr();

        // The next call that returns normally hands the last error back to the kernel.
        session->getCurrentLine();
        // This also keeps the cases apart: since the error is 0 again, the 265 expected in the
        // next case cannot be left over from this one.
        EXPECT_EQ(session->getLastError(), Value(0));
    }
}

// Makes every member of a mock that has no ON_CALL of its own throw, for one scope.
class EveryMemberThrows {
public:
    // The factory is process-wide state of the mock library, looked up for each call without an
    // action of its own. The lambda needs its written return type because a body that only throws
    // would be deduced as void.
    EveryMemberThrows() {
        ::testing::DefaultValue<Value>::SetFactory(
            []() -> Value { throw std::logic_error("kernel failure"); });
    }
    // Without this, mocks in later tests of the same process would throw as well.
    ~EveryMemberThrows() { ::testing::DefaultValue<Value>::Clear(); }
    // A copy would clear the factory when destroyed, while the first object is still in scope.
    EveryMemberThrows(const EveryMemberThrows&) = delete;
    EveryMemberThrows& operator=(const EveryMemberThrows&) = delete;
};

class AllThrowing : public test::MockKernelTest {};

TEST_F(AllThrowing, NoOperationThrowsWhenEveryKernelFunctionThrows) {
    // Declared first and so destroyed last: the session and the lists are both created and
    // destroyed while the kernel throws.
    const EveryMemberThrows throwing;
    const auto session = DEBUGAPI().New();
    session->setBreakpoint("a.prg", 10);
    // A load cannot supply the handle here, because it would throw in the kernel and leave 0, as
    // the last check shows.
    session->handle = 7;  // as if loaded: every operation reaches the kernel

    const auto locals = DBGADAPTEDVARLIST().New(session);
    const auto watches = DBGEXPRESSIONLIST().New(session);
    const auto threads = DBGTHREADLIST().New(session);
    const auto stack = DBGCALLSTACKLIST().New(session);
    const auto areas = DBGWORKAREALIST().New(session);
    const auto settings = DBGSETLIST().New(session);
    const auto command = DBGCOMMAND().New(session);
    // Results are dropped; what counts is that no exception gets out. Order matters at the end:
    // the calls that finish the session come after those that need handle 7, and load is last
    // because the closing checks look at its outcome.
    const std::function<void()> operations[] = {
        [&] { session->setAutoFocus(true); },
        [&] { session->exeHasDebugInfo(); },
        [&] { session->setIsDebugTrue(); },
        [&] { session->getActiveProcesses(); },
        [&] { session->go(); },
        [&] { session->stepOver(); },
        [&] { session->stepInto(); },
        [&] { session->goUntil("a.prg", 12); },
        [&] { session->stop(); },
        [&] { session->isRunning(); },
        [&] { session->isIdle(); },
        [&] { session->getExitMessage(); },
        [&] { session->getLastErrorStr(); },
        [&] { session->getCurrentFile(); },
        [&] { session->getModules(); },
        [&] { session->getFiles(); },
        [&] { session->getProcedures(); },
        [&] { session->getFirstLineOfProcedure("a.prg", "MAIN"); },
        [&] { session->getCurrentFrame(); },
        [&] { session->toggleBreakpoint("a.prg", 10); },
        [&] { session->setBreakpoint("a.prg", 20); },
        [&] { session->resetBreakpoint("a.prg", 20); },
        [&] {
            Value lines;
            session->getLineInfoOfFile("a.prg", lines);
        },
        [&] {
            bool stop = false;
            session->ProcessUserBreakpoint(stop);
        },
        [&] { session->getLocalVariables(); },
        [&] { session->getStaticVariables(); },
        [&] { session->getPrivateVariables(); },
        [&] { session->executeMacro("nCount"); },
        [&] { session->callFunc("Date"); },
        [&] { session->callFuncPrivate("Date"); },
        [&] { session->callClassMethod("Person", "new"); },
        [&] { session->getBaseClassNames("Person"); },
        [&] { session->getThreads(); },
        [&] { session->getCurrentThread(); },
        [&] { session->getCallStack(); },
        [&] {
            locals->add("*", ST_LOCAL);
            locals->refresh();
        },
        [&] {
            watches->add("twice", "nCount * 2");
            Value changes = Value::array();
            watches->refresh(changes);
        },
        [&] { threads->refresh(); },
        [&] { stack->refresh(); },
        [&] { areas->refresh(); },
        [&] {
            Value changes = Value::array();
            settings->refresh(changes);
        },
        [&] { command->_execute("vl cust public"); },
        [&] { session->resetAllBreakpoints(); },
        [&] { session->killDebuggee(); },
        [&] { session->unload(); },
        [&] { session->load("dir/prog.exe"); },
    };
    // The lambdas have no names, so a failure is identified by its position in the array, counted
    // from 1.
    int position = 0;
    for (const auto& operation : operations) {
        SCOPED_TRACE(::testing::Message() << "operation " << ++position);
        // EXPECT rather than ASSERT lets the remaining operations run after one has thrown.
        EXPECT_NO_THROW(operation());
    }
    EXPECT_EQ(session->getLastError(), Value(kNoConnection));
    EXPECT_EQ(session->handle, Value(0));  // the load that threw loaded nothing
}

}  // namespace
}  // namespace orl
