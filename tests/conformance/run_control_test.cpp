// Run control and the exit messages: a normal end, an exit code, an unhandled error that first
// stops at its line, a kill, go until a line, and the two steps the kernels cannot take.
#include <chrono>
#include <fstream>
#include <thread>

#include "conformance_fixture.h"
#include "customers_play.h"

namespace orl::test {
namespace {

// Drives a debug session through loads, runs, steps and ends, and checks the run state, exit code,
// message and line it reports. Nearly every test begins with a script for the scripted kernel: a
// function that sets the answers for a loaded program, then one function for each go or step that
// succeeds, in the order of the calls. The test then loads a program, drives it and unloads it,
// with the same expectations for either kernel. A go or step added to a test therefore needs its
// own entry in the script.
const char* const kProgram = "ending";

// The program's static answers; loaded, not yet started.
void endingProgram(ScriptedKernel& kernel) {
    // State 1 covers a loaded program as well as a stopped one; the last-but-three test sets 2
    // while the program runs, and endedWith() sets 0.
    kernel.runState = 1;
    // Differs from 0, so a program that has not ended cannot be taken for one that ended normally.
    kernel.exitCode = -1;
    kernel.positionKnown = false;
    kernel.files = Value::array({programSource(kProgram)});
    kernel.threads = Value::array({"*1 1   471 "});
}

// Captures the line by value, so the function stays valid after at() returns. The run state is
// left as it was, at 1, because the program can still go on.
ScriptedStop at(int line) {
    return [line](ScriptedKernel& kernel) {
        kernel.positionKnown = true;
        kernel.currentFile = programSource(kProgram);
        kernel.currentLine = line;
        kernel.callStack = "0:MAIN " + std::to_string(line) + "\n";
    };
}

// Clears positionKnown but leaves the last file, line and call stack in their fields; they
// describe no current position once the program has ended.
ScriptedStop endedWith(int code) {
    return [code](ScriptedKernel& kernel) {
        kernel.positionKnown = false;
        kernel.runState = 0;
        kernel.exitCode = code;
        kernel.threads = Value::array();
    };
}

TEST_P(Conformance, TheExitMessageSaysHowTheProgramEnded) {
    struct Case {
        // Serves as the program's argument and as the label that SCOPED_TRACE adds to a failure.
        const char* how;
        long long exitCode;
        const char* message;
    };
    const Case cases[] = {
        {"normal", 0, "Program terminated, Exit Code: 0"},
        {"code", 3, "Program terminated, Exit Code: 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // A new script and session for each case; the codes 0 and 3 fit an int, so the cast loses
        // nothing.
        script(endingProgram, {endedWith(static_cast<int>(c.exitCode))});
        const auto session = DEBUGAPI().New();
        ASSERT_TRUE(session->load(program(kProgram), c.how));
        EXPECT_EQ(session->isRunning(), Value(1));
        EXPECT_EQ(session->getExitCode(), Value(-1));
        EXPECT_EQ(session->go(), Value(true));
        EXPECT_EQ(session->isRunning(), Value(0));
        EXPECT_EQ(session->getExitCode(), Value(c.exitCode));
        EXPECT_EQ(session->getExitMessage(), c.message);
        EXPECT_EQ(session->unload(), Value(true));
    }
}

TEST_P(Conformance, AnUnhandledErrorStopsAtItsLineThenEndsWithTheLog) {
    script(endingProgram, {at(10), [](ScriptedKernel& kernel) {
                               endedWith(1)(kernel);
                               // The temporary stream is destroyed at the end of this statement,
                               // which closes the file, so the log is complete before the exit
                               // message is asked for.
                               std::ofstream("ORLERROR.LOG") << "Error BASE/14\n";
                           }});
    const auto session = DEBUGAPI().New();
    ASSERT_TRUE(session->load(program(kProgram), "error"));
    EXPECT_EQ(session->go(), Value(true));
    EXPECT_EQ(session->isRunning(), Value(1)) << "stopped where it failed";
    EXPECT_EQ(session->getCurrentLine(), Value(10));
    EXPECT_EQ(session->go(), Value(true));
    EXPECT_EQ(session->isRunning(), Value(0));
    EXPECT_EQ(session->getExitCode(), Value(1));
    EXPECT_EQ(session->getExitMessage(),
              "Program terminated abnormally, see ORLERROR.LOG, Exit Code: 1");
    EXPECT_EQ(session->unload(), Value(true));
}

TEST_P(Conformance, AKilledProgramEndsByCtrlC) {
    // One entry, for the step; the kill takes none, so the ended state comes from killDebuggee()
    // itself.
    script(endingProgram, {at(4)});
    const auto session = DEBUGAPI().New();
    ASSERT_TRUE(session->load(program(kProgram)));
    EXPECT_EQ(session->stepOver(), Value(true));
    EXPECT_EQ(session->getCurrentLine(), Value(4));
    EXPECT_EQ(session->killDebuggee(), Value(true));
    EXPECT_EQ(session->isRunning(), Value(0));
    // The Windows status for an end by Ctrl-C, 0xC000013A, is 3221225786 unsigned; as a signed
    // 32-bit number it is 3221225786 - 4294967296 = -1073741510.
    EXPECT_EQ(session->getExitCode(), Value(-1073741510));
    EXPECT_EQ(session->getExitMessage(), "Program terminated by CTRL-C Exception");
    EXPECT_EQ(session->unload(), Value(true));
}

TEST_P(Conformance, GoUntilALineStopsThereAndLeavesNoBreakpoint) {
    script(endingProgram, {at(8), endedWith(0)});
    const auto session = DEBUGAPI().New();
    ASSERT_TRUE(session->load(program(kProgram)));
    // goUntil() runs the program itself and uses the first entry, which leaves the end for the go
    // below.
    EXPECT_TRUE(session->goUntil(source(kProgram), 8));
    EXPECT_EQ(session->getCurrentLine(), Value(8));
    EXPECT_EQ(session->go(), Value(true));
    EXPECT_EQ(session->isRunning(), Value(0)) << "line 8 holds no breakpoint any more";
    EXPECT_EQ(session->unload(), Value(true));
}

TEST_P(Conformance, StepBackAndRedoStepOverAreRefused) {
    // Only the first step moves the program; the two refused calls must not need an entry.
    script(endingProgram, {at(4)});
    const auto session = DEBUGAPI().New();
    ASSERT_TRUE(session->load(program(kProgram)));
    EXPECT_EQ(session->stepOver(), Value(true));
    EXPECT_EQ(session->stepBack(), Value(false));
    EXPECT_EQ(session->getLastError(), Value(275));
    EXPECT_EQ(session->getLastMessage(), "Invalid debug info");
    EXPECT_EQ(session->redoStepOver(), Value(false));
    EXPECT_EQ(session->getLastError(), Value(275));
    EXPECT_EQ(session->getCurrentLine(), Value(4)) << "the program did not move";
    EXPECT_EQ(session->unload(), Value(true));
}

TEST_P(Conformance, AStopFromAnotherThreadEndsTheRunInsideTheLoop) {
    const std::string file = programSource(kProgram);
    // Created before the script, whose run reads stopRequested through a reference to this
    // variable.
    std::shared_ptr<DebugAPI> session = DEBUGAPI().New();
    script(
        [&](ScriptedKernel& kernel) {
            kernel.runState = 1;
            kernel.positionKnown = false;
            kernel.files = Value::array({file});
        },
        // The scripted run goes on until the front end asks it to stop.
        {[&](ScriptedKernel& kernel) {
            // The stopper thread polls for this value before it asks for the stop.
            kernel.runState = 2;
            while (!session->stopRequested)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            kernel.runState = 1;
            kernel.lastError = 263;
            kernel.positionKnown = true;
            kernel.currentFile = file;
            kernel.currentLine = 13;
        }});
    ASSERT_TRUE(session->load(program(kProgram), "spin"));
    // go() keeps this thread busy until the run stops, so the request has to come from a second
    // thread, started first.
    std::thread stopper([&session] {
        // Bounds the wait: if state 2 is not seen within ten seconds, the loop ends and stop() is
        // called all the same.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (session->isRunning() != Value(2) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        session->stop();
    });
    EXPECT_EQ(session->go(), Value(true));
    // A std::thread destroyed while joinable terminates the process. No ASSERT stands between its
    // start and this join, so a failed check cannot return early and skip it.
    stopper.join();
    EXPECT_EQ(session->isRunning(), Value(1));
    EXPECT_EQ(session->getLastError(), Value(263));
    EXPECT_EQ(session->getLastMessage(), "Debuggee was stopped");
    // Where in the loop the stop falls depends on timing, so two lines are accepted; the script
    // gives 13.
    const Value line = session->getCurrentLine();
    EXPECT_TRUE(line == Value(12) || line == Value(13)) << row(line);
    EXPECT_EQ(session->unload(), Value(true));
}

TEST_P(Conformance, StepsGoOverIntoAndOutOfACall) {
    const std::string file = source("customers");
    // One script serves both sessions: go and stepOver of the first take two entries, then go,
    // stepInto and five stepOver calls of the second take the other seven.
    script([&](ScriptedKernel& k) { customers::program(k, file); },
           {[&](ScriptedKernel& k) { customers::inMainBeforeTheCall(k, file); },
            [&](ScriptedKernel& k) { customers::inMainAfterTheCall(k, file, 43); },
            [&](ScriptedKernel& k) { customers::inMainBeforeTheCall(k, file); },
            [&](ScriptedKernel& k) { customers::enteringShowCustomer(k, file, 10); },
            [&](ScriptedKernel& k) { customers::inShowCustomer(k, file, 49, 42, 10); },
            [&](ScriptedKernel& k) { customers::inShowCustomer(k, file, 50, 42, 10); },
            [&](ScriptedKernel& k) { customers::inShowCustomer(k, file, 51, 42, 10); },
            [&](ScriptedKernel& k) { customers::inShowCustomer(k, file, 52, 43, 10); },
            [&](ScriptedKernel& k) { customers::inMainAfterTheCall(k, file, 43, 10); }});
    // A step over the line of the call runs the whole call.
    const auto first = loaded("customers");
    ASSERT_EQ(first->setBreakpoint(file, 43), Value(true));
    ASSERT_EQ(first->go(), Value(true));
    EXPECT_EQ(first->stepOver(), Value(true));
    EXPECT_EQ(first->getCurrentLine(), Value(44)) << "over the call";
    // The count goes from 42 to 43 inside the procedure, so 43 shows that the call was run and not
    // skipped.
    EXPECT_EQ(first->executeMacro("nCount")->getValue(), Value(43));
    EXPECT_EQ(first->unload(), Value(true));

    const auto session = loaded("customers");
    ASSERT_EQ(session->setBreakpoint(file, 43), Value(true));
    ASSERT_EQ(session->go(), Value(true));
    EXPECT_EQ(session->stepInto(), Value(true));
    EXPECT_EQ(session->getCurrentLine(), Value(48)) << "into the call";
    EXPECT_EQ(session->getCallStack(),
              (std::vector<std::string>{"0:48:SHOWCUSTOMER:" + file, "1:43:MAIN:" + file}));
    for (const int line : {49, 50, 51, 52}) {
        EXPECT_EQ(session->stepOver(), Value(true));
        EXPECT_EQ(session->getCurrentLine(), Value(line));
    }
    EXPECT_EQ(session->stepOver(), Value(true));
    EXPECT_EQ(session->getCurrentLine(), Value(44)) << "out of the call after its last line";
    EXPECT_EQ(session->getCallStack(), (std::vector<std::string>{"0:44:MAIN:" + file}));
    EXPECT_EQ(session->unload(), Value(true));
}

TEST_P(Conformance, TheProgramGetsItsArgumentsAndEnvironment) {
    script(endingProgram, {[](ScriptedKernel& kernel) {
               // at(4) returns a function, which is called at once to set the position before the
               // macro answers are added.
               at(4)(kernel);
               // A scripted answer starts with its type letter: "C: normal" reaches the test as
               // the string normal.
               kernel.macroAnswers = {{"cHow", "C: normal"},
                                      {"GetEnv(\"ORL_GREETING\")", "C: hello there"}};
           }});
    const auto session = DEBUGAPI().New();
    ASSERT_TRUE(
        session->load(program(kProgram), "normal", {}, Value::array({"ORL_GREETING=hello there"})));
    EXPECT_EQ(session->stepOver(), Value(true));
    EXPECT_EQ(session->executeMacro("cHow")->getValue(), Value("normal"));
    EXPECT_EQ(session->executeMacro("GetEnv(\"ORL_GREETING\")")->getValue(), Value("hello there"));
    EXPECT_EQ(session->unload(), Value(true));
}

TEST_P(Conformance, AMissingProgramIsNotLoaded) {
    const auto session = DEBUGAPI().New();
    // The scripted kernel has to be told that the load fails; the process kernel meets the missing
    // file itself.
    if (scripted())
        script([](ScriptedKernel& kernel) {
            kernel.loadHandle = 0;
            kernel.lastError = 262;
        });
    EXPECT_FALSE(session->load(directory.file("nothing.exe")));
    EXPECT_EQ(session->handle, Value(0));
    EXPECT_EQ(session->getLastError(), Value(262));
    EXPECT_EQ(session->getLastMessage(), "File could not be opened");
}

}  // namespace
}  // namespace orl::test
