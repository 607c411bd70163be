// Threads over both kernels (programs/workers.tvx): stopped in the main thread while a worker
// thread sleeps, the thread list, the focus moved to the worker (its call stack and locals),
// the worker disabled and enabled again.
#include "conformance_fixture.h"

namespace orl::test {
namespace {

const char* const kProgram = "workers";

// The records as the agent writes them: xid, handle and the system's thread id in their slots,
// "*" on the thread that stopped, the state words after them.
void workersProgram(ScriptedKernel& kernel) {
    kernel.runState = 1;
    kernel.exitCode = -1;
    kernel.positionKnown = false;
    const std::string file = programSource(kProgram);
    kernel.files = Value::array({file});
    kernel.procedures[file] = Value::array({"MAIN", "WORK"});
    kernel.firstLines[{file, "MAIN"}] = 3;
    kernel.firstLines[{file, "WORK"}] = 14;
    kernel.threads = Value::array({"*1 1   2992"});
}

// Stopped in the main thread at line 11 while the worker sleeps (line 17).
void stoppedInMain(ScriptedKernel& kernel) {
    kernel.positionKnown = true;
    kernel.currentFile = programSource(kProgram);
    kernel.currentLine = 11;
    kernel.callStack = "0:MAIN 11\n";
    kernel.locals = Value::array({"\\$HANDLE00000001 L1 oWorker O: THREAD"});
    const auto show = [&kernel](bool workerFocused, bool workerDisabled) {
        kernel.threads = Value::array(
            {std::string("*1 1   2992") + (workerFocused ? " NOFOCUS" : ""),
             std::string(" 2 2   2993 SUSPENDED") + (workerDisabled ? " DISABLED" : "") +
                 (workerFocused ? "" : " NOFOCUS")});
        kernel.callStack = workerFocused ? "0:WORK 17\n" : "0:MAIN 11\n";
        kernel.locals = workerFocused ? Value::array({"\\$HANDLE00000002 L1 n N: 3"})
                                      : Value::array({"\\$HANDLE00000001 L1 oWorker O: THREAD"});
        // The idle test asks about the focus thread's thread object (NIL in the main thread).
        kernel.macroAnswers = {
            {"ThreadObject() == NIL", workerFocused ? "L: .F." : "L: .T."},
            {"ThreadObject():active",
             workerFocused ? "L: .T." : ScriptedKernel::error("no exported method: ACTIVE")},
            {"ThreadObject() == NIL .OR. ThreadObject():active == .F.",
             workerFocused ? "L: .F." : "L: .T."}};
    };
    show(false, false);
    kernel.onThreadOperation = [show, focused = false, disabled = false](
                                   const std::string& operation, const Value&) mutable {
        if (operation == "_DBGSETTHREADFOCUS") focused = true;
        if (operation == "_DBGREMOVETHREADFOCUS") focused = false;
        if (operation == "_DBGDISABLETHREAD") disabled = true;
        if (operation == "_DBGENABLETHREAD") disabled = false;
        show(focused, disabled);
    };
}

TEST_P(Conformance, ThreadsAreListedDisabledAndFocused) {
    script(workersProgram, {stoppedInMain});
    const auto session = loaded(kProgram);
    ASSERT_EQ(session->setBreakpoint(source(kProgram), 11), Value(true));
    ASSERT_EQ(session->go(), Value(true));
    ASSERT_EQ(session->getCurrentLine(), Value(11));
    const auto list = DBGTHREADLIST().New(session);
    EXPECT_EQ(list->refresh(), 2);
    ASSERT_EQ(list->count(), 2u);
    const auto threads = session->getThreads();
    ASSERT_EQ(threads.size(), 2u);
    EXPECT_EQ(threads[0]->getXid(), 1);
    EXPECT_TRUE(threads[0]->hasFocus());
    EXPECT_EQ(threads[1]->getXid(), 2);
    EXPECT_FALSE(threads[1]->hasFocus());
    EXPECT_TRUE(threads[1]->isEnabled());
    EXPECT_EQ(session->getCurrentThread()->getXid(), 1);

    EXPECT_EQ(session->isIdle(), Value(": .T.")) << "the main thread has no thread object";

    // The worker gets the focus: its frames and variables are the ones read.
    EXPECT_EQ(threads[1]->setFocus(), Value(true));
    EXPECT_TRUE(threads[1]->hasFocus());
    EXPECT_EQ(session->isIdle(), Value(": .F.")) << "the worker's thread object is active";
    const std::vector<std::string> stack = session->getCallStack();
    ASSERT_EQ(stack.size(), 1u);
    EXPECT_EQ(stack[0], "0:17:WORK:" + source(kProgram));
    const VariableVector locals = session->getLocalVariables();
    ASSERT_EQ(locals.size(), 1u);
    EXPECT_EQ(locals[0]->getName(), Value("n"));
    EXPECT_EQ(threads[1]->removeFocus(), Value(true));
    EXPECT_FALSE(threads[1]->hasFocus());

    EXPECT_EQ(threads[1]->disable(), Value(true));
    EXPECT_FALSE(threads[1]->isEnabled());
    list->refresh();
    ASSERT_EQ(list->count(), 2u);
    EXPECT_EQ(list->getItemsAsArray(2).at(5), Value(".F.")) << "the row shows it disabled";
    EXPECT_EQ(threads[1]->enable(), Value(true));
    EXPECT_TRUE(threads[1]->isEnabled());
    EXPECT_EQ(session->unload(), Value(true));
}

// Stopped in the worker at line 16, before it sets the flag the main thread waits for.
void stoppedInTheWorker(ScriptedKernel& kernel) {
    kernel.positionKnown = true;
    kernel.currentFile = programSource(kProgram);
    kernel.currentLine = 16;
    kernel.callStack = "0:WORK 16\n";
    kernel.threads = Value::array({" 1 1   2992 SUSPENDED NOFOCUS", "*2 2   2993"});
    kernel.currentThread = 2;
    kernel.macroAnswers = {{"n", "N: 3"}};
}

TEST_P(Conformance, ABreakpointInAWorkerStopsThereWithTheFocus) {
    script(workersProgram, {stoppedInTheWorker, stoppedInMain});
    const auto session = loaded(kProgram);
    ASSERT_EQ(session->setBreakpoint(source(kProgram), 16), Value(true));
    ASSERT_EQ(session->setBreakpoint(source(kProgram), 11), Value(true));
    ASSERT_EQ(session->go(), Value(true));
    EXPECT_EQ(session->getCurrentLine(), Value(16));
    EXPECT_EQ(session->getCallStack(), (std::vector<std::string>{"0:16:WORK:" + source(kProgram)}));
    EXPECT_EQ(session->executeMacro("n")->getValue(), Value(3));
    const auto threads = session->getThreads();
    ASSERT_EQ(threads.size(), 2u);
    EXPECT_FALSE(threads[0]->hasFocus());
    EXPECT_TRUE(threads[1]->hasFocus()) << "the thread that stopped";
    EXPECT_EQ(session->getCurrentThreadId(), Value(2));
    // Going on, the main thread reaches its own breakpoint.
    ASSERT_EQ(session->go(), Value(true));
    EXPECT_EQ(session->getCurrentLine(), Value(11));
    EXPECT_EQ(session->getCallStack(), (std::vector<std::string>{"0:11:MAIN:" + source(kProgram)}));
    EXPECT_EQ(session->unload(), Value(true));
}

}  // namespace
}  // namespace orl::test
