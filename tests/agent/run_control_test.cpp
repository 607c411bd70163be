// Run control through the agent: breakpoints on lines that run, go, steps, stops from
// another thread, an unhandled error, the end with the program's exit code.
#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "agent_fixture.h"

namespace orl::test {
namespace {

using Kind = StopReason::Kind;

// Waits until the kernel reports a run in progress (the front end's stop button comes later).
void waitUntilRunning(ProcessKernel& kernel, const Value& handle) {
    // The steady clock is not moved by changes to the system time. At the deadline the function
    // returns without reporting anything, so a run that never started shows up in the checks of
    // the caller.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (kernel._DBGRUNSTATE(handle) != Value(2) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // A little longer, so that the program is well inside what it runs.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

TEST_F(AgentTest, GoStopsAtABreakpointThenRunsToTheEnd) {
    const auto session = loaded("basics");
    // Loading leaves the program stopped at its entry, before any line has run, so breakpoints can
    // be set ahead of the first go.
    EXPECT_EQ(stopKind(), Kind::Entry);
    EXPECT_EQ(session->exeHasDebugInfo(), Value(true));
    EXPECT_EQ(session->getCurrentLine(), Value(0)) << "no position before the first run";
    ASSERT_EQ(session->setBreakpoint(source("basics"), 5), Value(true));
    // go returns only at the next stop, so the state can be read right after it without waiting.
    EXPECT_EQ(session->go(), Value(true));
    EXPECT_EQ(stopKind(), Kind::Breakpoint);
    EXPECT_EQ(session->getCurrentFile(), Value(source("basics")));
    EXPECT_EQ(session->getCurrentLine(), Value(5));
    EXPECT_EQ(output().find("count"), std::string::npos) << "stopped before line 5 runs";
    EXPECT_EQ(session->go(), Value(true));
    EXPECT_EQ(stopKind(), Kind::Ended);
    // The run state is 0 after the end, 1 while stopped and 2 while running.
    EXPECT_EQ(session->isRunning(), Value(0));
    EXPECT_EQ(session->getExitCode(), Value(0));
    EXPECT_EQ(session->getExitMessage(), "Program terminated, Exit Code: 0");
    EXPECT_NE(output().find("done 2"), std::string::npos);
    EXPECT_EQ(session->unload(), Value(true));
}

TEST_F(AgentTest, OnlyLinesWithCodeTakeABreakpoint) {
    const auto session = loaded("basics");
    struct Case {
        std::string file;
        int line;
        bool taken;
    };
    const Case cases[] = {
        {source("basics"), 1, false},  // a comment
        {source("basics"), 3, true},
        {source("basics"), 9, false},  // a blank line
        {source("basics"), 11, true},
        {source("basics"), 99, false},
        {"/nowhere/basics.tvx", 3, false},
        // A name without its folders names the one source file whose path ends with it.
        {"basics.tvx", 3, true},
        {"programs/basics.tvx", 11, true},
        {"asics.tvx", 3, false},
        {"basics.tvx", 9, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + ":" + std::to_string(c.line));
        // Asks the kernel directly, so that its plain yes or no is checked for each name and line.
        // Folders may be left out, but the rest must match whole names: "asics.tvx" is refused
        // although the path ends with those letters.
        EXPECT_EQ(kernel->_DBGSETUSERBREAKPOINT(session->handle, c.file, c.line), Value(c.taken));
    }
    Value lines;
    ASSERT_TRUE(session->getLineInfoOfFile(source("basics"), lines));
    // The full list agrees with the cases above: 3 to 8 are the lines of MAIN, 11 to 13 those of
    // SHOW, and the comment and blank lines are missing.
    EXPECT_EQ(valueToText(lines), "{3, 4, 5, 6, 7, 8, 11, 12, 13}");
    EXPECT_EQ(session->unload(), Value(true));
}

TEST_F(AgentTest, ABreakpointInALoopStopsAtEveryTurnUntilItIsRemoved) {
    const auto session = loaded("inspect");
    ASSERT_EQ(session->setBreakpoint(source("inspect"), 19), Value(true));
    for (int turn = 1; turn <= 3; ++turn) {
        SCOPED_TRACE(turn);
        EXPECT_EQ(session->go(), Value(true));
        EXPECT_EQ(stopKind(), Kind::Breakpoint);
        EXPECT_EQ(session->getCurrentLine(), Value(19));
        // The counter equals the number of the stop, which shows that no turn was skipped and none
        // stopped twice.
        EXPECT_EQ(session->executeMacro("i")->getValue(), Value(turn));
    }
    // Twenty-seven of the thirty turns are still to come. With the breakpoint gone, a single go
    // runs through them to the end.
    ASSERT_EQ(session->resetBreakpoint(source("inspect"), 19), Value(true));
    EXPECT_EQ(session->go(), Value(true));
    EXPECT_EQ(stopKind(), Kind::Ended);
    EXPECT_NE(output().find("done 43 30"), std::string::npos) << output();
    EXPECT_EQ(session->unload(), Value(true));
}

TEST_F(AgentTest, StepsGoOverAndIntoACall) {
    const auto session = loaded("basics");
    EXPECT_EQ(session->stepOver(), Value(true));
    EXPECT_EQ(stopKind(), Kind::Step);
    EXPECT_EQ(session->getCurrentLine(), Value(3)) << "the first step stops at the first line";
    ASSERT_EQ(session->setBreakpoint(source("basics"), 6), Value(true));
    EXPECT_EQ(session->go(), Value(true));
    EXPECT_EQ(session->getCurrentLine(), Value(6));
    EXPECT_EQ(session->stepOver(), Value(true));
    EXPECT_EQ(session->getCurrentLine(), Value(7)) << "over the call";
    EXPECT_EQ(session->go(), Value(true));
    EXPECT_NE(output().find("double 4\ndone 2"), std::string::npos) << "the call ran";
    EXPECT_EQ(session->unload(), Value(true));

    // The first program has ended, so stepping into the call needs a fresh load.
    const auto again = loaded("basics");
    ASSERT_EQ(again->setBreakpoint(source("basics"), 6), Value(true));
    EXPECT_EQ(again->go(), Value(true));
    EXPECT_EQ(again->stepInto(), Value(true));
    EXPECT_EQ(stopKind(), Kind::Step);
    EXPECT_EQ(again->getCurrentLine(), Value(11)) << "into the call";
    const std::vector<std::string> stack = again->getCallStack();
    ASSERT_EQ(stack.size(), 2u);
    // An entry reads level, line, procedure and file, parted by colons. The caller is shown at the
    // line of its call, 6, not at the line it will go on with.
    EXPECT_EQ(stack[0], "0:11:SHOW:" + source("basics"));
    EXPECT_EQ(stack[1], "1:6:MAIN:" + source("basics"));
    EXPECT_EQ(again->stepOver(), Value(true));
    EXPECT_EQ(again->stepOver(), Value(true));
    EXPECT_EQ(again->stepOver(), Value(true));
    EXPECT_EQ(again->getCurrentLine(), Value(7)) << "out of the call after its last line";
    EXPECT_EQ(again->unload(), Value(true));
}

TEST_F(AgentTest, StepsOverEveryLineToTheEnd) {
    const auto session = loaded("basics");
    std::string visited;
    for (int steps = 0; steps < 20 && stopKind() != Kind::Ended; ++steps) {
        ASSERT_EQ(session->stepOver(), Value(true));
        if (stopKind() == Kind::Step)
            visited += std::to_string(session->getCurrentLine().asInteger()) + " ";
    }
    EXPECT_EQ(visited, "3 4 5 6 7 8 ");
    EXPECT_EQ(stopKind(), Kind::Ended);
    EXPECT_EQ(session->getExitCode(), Value(0));
    EXPECT_EQ(session->unload(), Value(true));
}

TEST_F(AgentTest, StepBackAndRedoAreRefusedWithAnErrorNumber) {
    const auto session = loaded("basics");
    ASSERT_EQ(session->stepOver(), Value(true));
    // A refusal must leave everything as it was: the call returns false, the number is read as the
    // last error, and both the line and the kind of the last stop stay the same.
    EXPECT_EQ(session->stepBack(), Value(false));
    EXPECT_EQ(session->getLastError(), Value(275));
    EXPECT_EQ(session->redoStepOver(), Value(false));
    EXPECT_EQ(session->getLastError(), Value(275));
    EXPECT_EQ(session->getCurrentLine(), Value(3)) << "the program stays where it stopped";
    EXPECT_EQ(stopKind(), Kind::Step);
    EXPECT_EQ(session->unload(), Value(true));
}

TEST_F(AgentTest, StopFromAnotherThreadEndsAnEndlessLoopAndWakesASleep) {
    const auto session = loaded("endless");
    // go blocks this thread until the program stops, so the stop has to come from a second one. It
    // waits for the run to begin first.
    std::thread frontEnd([&] {
        waitUntilRunning(*kernel, session->handle);
        EXPECT_EQ(session->stop(), Value(true));
    });
    // Only EXPECT_ is used between starting the thread and joining it: an ASSERT_ that returned
    // early would destroy a joinable thread, which ends the whole test process.
    EXPECT_EQ(session->go(), Value(true));
    frontEnd.join();
    EXPECT_EQ(stopKind(), Kind::StopRequest);
    EXPECT_EQ(session->getLastError(), Value(263));
    // Where the stop lands depends on timing, so any line from 4 to 8 is accepted.
    const Value line = session->getCurrentLine();
    EXPECT_TRUE(line.asInteger() >= 4 && line.asInteger() <= 8) << valueToText(line);

    // The loop ends; the program sleeps ten minutes unless the stop wakes it.
    ASSERT_NE(session->executeMacro("nTurns := -5"), nullptr);
    // Taken before the second go. The limit of 20 seconds leaves room for a slow machine, yet lies
    // far below the ten minutes a sleep that was not woken would take.
    const auto started = std::chrono::steady_clock::now();
    std::thread again([&] {
        waitUntilRunning(*kernel, session->handle);
        EXPECT_EQ(session->stop(), Value(true));
    });
    EXPECT_EQ(session->go(), Value(true));
    again.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    EXPECT_EQ(stopKind(), Kind::StopRequest);
    EXPECT_EQ(session->getCurrentLine(), Value(11)) << "after the sleep";
    EXPECT_EQ(session->unload(), Value(true));
}

TEST_F(AgentTest, AStopEndsAnEvaluationThatHangsAndTheProgramStaysStopped) {
    const auto session = loaded("endless");
    ASSERT_EQ(session->stepOver(), Value(true));
    // An evaluation shows no run state: the front end presses stop until it returns.
    std::atomic<bool> returned{false};
    std::thread frontEnd([&] {
        // The flag is atomic because one thread writes it while the other reads it. It must be set
        // after the evaluation returns and before the join, or the join would wait forever.
        while (!returned) {
            kernel->_DBGSTOP(session->handle);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    const Value answer = kernel->_DBGEXECUTEMACRO("Forever()");
    returned = true;
    frontEnd.join();
    // The evaluation reports the stop as an error text in its answer; the program's own position
    // does not move.
    EXPECT_EQ(answer, Value("oError:description : evaluation stopped by the debugger"));
    EXPECT_EQ(session->getCurrentLine(), Value(3));
    EXPECT_EQ(kernel->_DBGEXECUTEMACRO("nTurns"), Value("U: NIL")) << "line 3 has not run";
    EXPECT_EQ(session->stepOver(), Value(true));
    EXPECT_EQ(kernel->_DBGEXECUTEMACRO("nTurns + 1"), Value("N: 1"));
    EXPECT_EQ(session->unload(), Value(true));
}

TEST_F(AgentTest, AnUnhandledErrorStopsAtItsLineThenEndsTheProgramWithOne) {
    const auto session = loaded("failing");
    EXPECT_EQ(session->go(), Value(true));
    const StopReason reason = kernel->lastStopReason();
    // The error shows up as a stop, with the run state 1, before the program ends. Its frame is
    // still alive then, so locals can be read at the failing line.
    EXPECT_EQ(reason.kind, Kind::RuntimeError);
    EXPECT_EQ(reason.description, "variable does not exist: NTOTAL");
    EXPECT_EQ(session->isRunning(), Value(1));
    EXPECT_EQ(session->getCurrentLine(), Value(5));
    EXPECT_EQ(session->executeMacro("nCount")->getValue(), Value(3)) << "the frame is there";
    // Going on does not resume after the error: the program ends with code 1, never prints
    // "after", and leaves its error log in the test's folder.
    EXPECT_EQ(session->go(), Value(true));
    EXPECT_EQ(stopKind(), Kind::Ended);
    EXPECT_EQ(session->getExitCode(), Value(1));
    EXPECT_EQ(output().find("after"), std::string::npos);
    EXPECT_TRUE(std::ifstream(directory.file("ORLERROR.LOG")).good());
    EXPECT_EQ(session->unload(), Value(true));
}

TEST_F(AgentTest, TheEndGivesTheProgramsExitCode) {
    const auto session = loaded("exitcode");
    EXPECT_EQ(session->go(), Value(true));
    EXPECT_EQ(stopKind(), Kind::Ended);
    EXPECT_EQ(session->getExitMessage(), "Program terminated, Exit Code: 7");
    // The session still exists after the end, but a further go is refused instead of starting the
    // program again.
    EXPECT_EQ(session->go(), Value(false)) << "nothing runs after the end";
    EXPECT_EQ(session->unload(), Value(true));
}

TEST_F(AgentTest, AProgramWithoutDebugInformationRunsButTakesNoBreakpoint) {
    // The second argument has the program built without debug information. Breakpoints and locals
    // are both refused with error 257, yet go must still run it to its normal end.
    const auto session = loaded("basics", false);
    EXPECT_EQ(session->exeHasDebugInfo(), Value(false));
    EXPECT_EQ(kernel->_DBGSETUSERBREAKPOINT(session->handle, "basics.tvx", 5), Value(false));
    EXPECT_EQ(kernel->_DBGLASTERROR(), Value(257));
    Value records = Value::array(), count;
    EXPECT_EQ(kernel->_DBGREADLOCALS(session->handle, records, count), Value(false));
    EXPECT_EQ(kernel->_DBGLASTERROR(), Value(257));
    EXPECT_EQ(session->go(), Value(true));
    EXPECT_EQ(stopKind(), Kind::Ended);
    EXPECT_EQ(session->getExitCode(), Value(0));
    EXPECT_NE(output().find("done 2"), std::string::npos);
    EXPECT_EQ(session->unload(), Value(true));
}

}  // namespace
}  // namespace orl::test
