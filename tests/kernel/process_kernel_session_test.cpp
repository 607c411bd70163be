// A debug session over the process kernel, as a front end drives it: load with a breakpoint,
// run to it, read why it stopped and what the frame holds, run to the end, read the exit
// message, unload; a stop from another thread while go waits; what the debuggee is given.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "fake_agent_kernel.h"
#include "kernel_fixture.h"
#include "orldapi/orldapi.h"
#include "temp_dir.h"
#include "value_printer.h"

namespace orl::test {
namespace {

using Kind = StopReason::Kind;

class ProcessKernelSession : public FakeAgentTest {
protected:
    KernelGuard guard{kernel};
    TempDir directory;
    WorkingDirectoryGuard workingDirectory{directory.path()};
};

TEST_F(ProcessKernelSession, FromBreakpointToExitMessage) {
    const auto session = DEBUGAPI().New();
    ASSERT_EQ(session->setBreakpoint("main.tvx", 4), Value(true));
    ASSERT_EQ(session->setBreakpoint("main.tvx", 5), Value(true));
    ASSERT_TRUE(session->load(kFakeAgent));
    // A front end reaches the kernel's own methods through the kernel as installed.
    EXPECT_EQ(std::dynamic_pointer_cast<ProcessKernel>(installedDebugKernel()), kernel);
    EXPECT_EQ(session->getBreakpointState("main.tvx", 4), Value(BP_STATE_SET));
    EXPECT_EQ(session->getBreakpointState("main.tvx", 5), Value(BP_STATE_INVALID));
    EXPECT_EQ(kernel->lastStopReason().kind, Kind::Entry);
    EXPECT_EQ(session->isRunning(), Value(1));
    EXPECT_EQ(session->exeHasDebugInfo(), Value(true));

    EXPECT_EQ(session->go(), Value(true));
    EXPECT_EQ(kernel->lastStopReason().kind, Kind::Breakpoint);
    EXPECT_EQ(session->getCurrentFile(), Value("main.tvx"));
    EXPECT_EQ(session->getCurrentLine(), Value(4));
    const VariableVector locals = session->getLocalVariables();
    ASSERT_EQ(locals.size(), 2u);
    EXPECT_EQ(locals[0]->getName(), Value("nCount"));
    EXPECT_EQ(locals[0]->getValueStr(), Value("42"));
    EXPECT_EQ(locals[1]->getName(), Value("cName"));
    EXPECT_EQ(locals[1]->getValueStr(), Value("Miller"));
    EXPECT_EQ(session->executeMacro("nCount * 2")->getValue(), Value(84));
    Value errorText;
    EXPECT_EQ(session->executeMacro("cMissing", errorText), nullptr);
    EXPECT_EQ(errorText, Value("Variable does not exist: cMissing"));

    EXPECT_EQ(session->stepOver(), Value(true));
    EXPECT_EQ(kernel->lastStopReason().kind, Kind::Step);
    EXPECT_EQ(session->getCurrentLine(), Value(5));

    EXPECT_EQ(session->go(), Value(true));
    EXPECT_EQ(kernel->lastStopReason().kind, Kind::Ended);
    EXPECT_EQ(session->isRunning(), Value(0));
    EXPECT_EQ(session->getExitCode(), Value(3));
    EXPECT_EQ(session->getExitMessage(), "Program terminated, Exit Code: 3");
    EXPECT_EQ(session->getLastError(), Value(0));
    EXPECT_NE(caughtOutput().find("out:started\n"), std::string::npos);
    EXPECT_NE(caughtError().find("err:started\n"), std::string::npos);
    // The ended program is gone; its exit code is kept for the session that asks.
    EXPECT_TRUE(hasNoChild());
    EXPECT_EQ(session->go(), Value(false));
    EXPECT_EQ(session->getLastError(), Value(261));

    EXPECT_EQ(session->unload(), Value(true));
    EXPECT_EQ(kernel->lastStopReason().kind, Kind::None);
    EXPECT_EQ(session->exeHasDebugInfo(), Value(false));
}

TEST_F(ProcessKernelSession, ARuntimeErrorStopsAtItsLineThenEndsTheProgramWithOne) {
    const auto session = DEBUGAPI().New();
    ASSERT_TRUE(session->load(kFakeAgent, "error"));
    EXPECT_EQ(session->go(), Value(true));
    const StopReason reason = kernel->lastStopReason();
    EXPECT_EQ(reason.kind, Kind::RuntimeError);
    EXPECT_EQ(reason.description, "Variable does not exist: nTotal");
    EXPECT_EQ(session->isRunning(), Value(1));
    EXPECT_EQ(session->go(), Value(true));
    EXPECT_EQ(session->getExitCode(), Value(1));
    EXPECT_EQ(session->unload(), Value(true));
}

// Waits until the kernel reports a run in progress (a front end's stop button comes later).
void waitUntilRunning(ProcessKernel& kernel, const Value& handle) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (kernel._DBGRUNSTATE(handle) != Value(2) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST_F(ProcessKernelSession, StopFromAnotherThreadEndsTheRunThatGoWaitsFor) {
    const auto session = DEBUGAPI().New();
    ASSERT_TRUE(session->load(kFakeAgent, "loop"));
    std::thread frontEnd([&] {
        waitUntilRunning(*kernel, session->handle);
        EXPECT_EQ(session->stop(), Value(true));
    });
    EXPECT_EQ(session->go(), Value(true));
    frontEnd.join();
    EXPECT_EQ(kernel->lastStopReason().kind, Kind::StopRequest);
    EXPECT_EQ(session->getLastError(), Value(263));
    EXPECT_EQ(session->getLastMessage(), "Debuggee was stopped");
    EXPECT_EQ(session->isRunning(), Value(1));
    // The stopped program still answers.
    EXPECT_EQ(session->executeMacro("nCount * 2")->getValue(), Value(84));
    EXPECT_EQ(session->unload(), Value(true));
    EXPECT_TRUE(hasNoChild());
}

TEST_F(ProcessKernelSession, StopFromAnotherThreadEndsAnEvaluationThatHangs) {
    const Value handle = load("script");
    ASSERT_NE(handle, Value(0));
    // An evaluation shows no run state: the front end presses stop until it returns.
    std::atomic<bool> returned{false};
    std::thread frontEnd([&] {
        while (!returned) {
            kernel->_DBGSTOP(handle);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    EXPECT_EQ(kernel->_DBGEXECUTEMACRO("HANG"), Value("oError:description : Evaluation stopped"));
    returned = true;
    frontEnd.join();
    EXPECT_EQ(kernel->_DBGDELETEAPPLICATION(handle), Value(true));
}

TEST_F(ProcessKernelSession, KillFromAnotherThreadEndsARunThatNothingStops) {
    const auto session = DEBUGAPI().New();
    ASSERT_TRUE(session->load(kFakeAgent, "loop"));
    std::thread frontEnd([&] {
        waitUntilRunning(*kernel, session->handle);
        EXPECT_EQ(kernel->_DBGKILLDEBUGGEE(session->handle), Value(true));
    });
    EXPECT_EQ(session->go(), Value(false));
    frontEnd.join();
    EXPECT_EQ(session->isRunning(), Value(0));
    EXPECT_EQ(session->getExitMessage(), "Program terminated by CTRL-C Exception");
    EXPECT_TRUE(hasNoChild());
    EXPECT_EQ(session->unload(), Value(true));
}

// The evaluation waits for its answer (first looking, then asleep in the read); a kill from
// another thread ends that wait as it ends a run's.
TEST_F(ProcessKernelSession, KillFromAnotherThreadEndsAnEvaluationThatHangs) {
    const Value handle = load("script");
    ASSERT_NE(handle, Value(0));
    std::thread frontEnd([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(kernel->_DBGKILLDEBUGGEE(handle), Value(true));
    });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(kernel->_DBGEXECUTEMACRO("HANG"),
              Value("oError:description : No connection to debugge"));
    frontEnd.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
    EXPECT_EQ(kernel->_DBGLASTERROR(), Value(261));
    EXPECT_EQ(kernel->_DBGRUNSTATE(handle), Value(0));
    EXPECT_EQ(kernel->_DBGEXITCODE(handle), Value(-1073741510));
    EXPECT_TRUE(hasNoChild());
    EXPECT_EQ(kernel->_DBGDELETEAPPLICATION(handle), Value(true));
}

TEST_F(ProcessKernelSession, UnloadFromAnotherThreadEndsARunThatNothingStops) {
    const Value handle = load("loop");
    ASSERT_NE(handle, Value(0));
    std::thread frontEnd([&] {
        waitUntilRunning(*kernel, handle);
        EXPECT_EQ(kernel->_DBGDELETEAPPLICATION(handle), Value(true));
    });
    EXPECT_EQ(kernel->_DBGGO(handle), Value(false));
    frontEnd.join();
    EXPECT_EQ(kernel->_DBGRUNSTATE(handle), Value(0));
    EXPECT_TRUE(hasNoChild());
}

TEST_F(ProcessKernelSession, TheDebuggeeGetsItsArgumentsEnvironmentAndOnlyItsDescriptors) {
    ::setenv("ORL_KERNEL_TEST_HOST", "inherited", 1);
    // A descriptor of the host without close-on-exec is not the debuggee's either.
    const int opened = ::open("/dev/null", O_RDONLY);
    const int inheritable = ::fcntl(opened, F_DUPFD, 10);
    ::close(opened);
    ASSERT_GE(inheritable, 10);
    const Value handle =
        kernel->_DBGLOADAPPLICATION(kFakeAgent + ".exe", Value::array({"script", "two words", 3}),
                                    Value(), Value::array({"ORL_KERNEL_TEST=given"}));
    ASSERT_NE(handle, Value(0));
    EXPECT_EQ(kernel->_DBGEXECUTEMACRO("ARGS"), Value("C: |script|two words|3"));
    EXPECT_EQ(kernel->_DBGEXECUTEMACRO("ENV:ORL_KERNEL_TEST"), Value("C: given"));
    EXPECT_EQ(kernel->_DBGEXECUTEMACRO("ENV:ORL_KERNEL_TEST_HOST"), Value("C: inherited"));
    // The agent took the channel's variable out of its environment after reading it.
    EXPECT_EQ(kernel->_DBGEXECUTEMACRO("ENV:TERVIX_DEBUG_FD"), Value("U: NIL"));
    EXPECT_EQ(kernel->_DBGEXECUTEMACRO("FDS"), Value("C: 0,1,2,3"));
    ::close(inheritable);
    EXPECT_EQ(kernel->_DBGDELETEAPPLICATION(handle), Value(true));
}

TEST_F(ProcessKernelSession, TheDebuggeeReadsTheStandardInputItIsGiven) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    kernel->setStandardInput(ends[0]);
    const Value handle = load("script");
    ::close(ends[0]);  // the kernel copied it for the debuggee
    ASSERT_NE(handle, Value(0));
    const std::string line = "typed line\n";
    ASSERT_EQ(::write(ends[1], line.data(), line.size()), static_cast<ssize_t>(line.size()));
    ::close(ends[1]);
    EXPECT_EQ(kernel->_DBGEXECUTEMACRO("STDIN"), Value("C: typed line"));
    EXPECT_EQ(kernel->_DBGDELETEAPPLICATION(handle), Value(true));
}

TEST_F(ProcessKernelSession, AProgramWithoutDebugInformationRunsButRefusesBreakpoints) {
    const auto session = DEBUGAPI().New();
    ASSERT_EQ(session->setBreakpoint("main.tvx", 4), Value(true));
    ASSERT_TRUE(session->load(kFakeAgent, "nodebug"));
    EXPECT_EQ(session->exeHasDebugInfo(), Value(false));
    EXPECT_EQ(session->getBreakpointState("main.tvx", 4), Value(BP_STATE_INVALID));
    EXPECT_EQ(session->getLastError(), Value(257));
    // The error number after the by-reference arguments is the call's own.
    Value records = Value::array({"stale"});
    Value count = 5;
    EXPECT_EQ(kernel->_DBGREADLOCALS(session->handle, records, count), Value(false));
    EXPECT_EQ(records.len(), 0u);
    EXPECT_EQ(count, Value(0));
    EXPECT_EQ(kernel->_DBGLASTERROR(), Value(257));
    EXPECT_EQ(kernel->_DBGEXECUTEMACRO("nCount * 2"), Value("N: 84"));
    EXPECT_EQ(kernel->_DBGLASTERROR(), Value(0));
    EXPECT_EQ(session->unload(), Value(true));
}

// Points one of the host's own descriptors at a file until it goes.
class Redirection {
public:
    Redirection(int fd, const std::string& file) : fd_(fd), saved_(::dup(fd)) {
        const int target = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(target, fd_);
        ::close(target);
    }
    ~Redirection() {
        ::dup2(saved_, fd_);
        ::close(saved_);
    }
    Redirection(const Redirection&) = delete;
    Redirection& operator=(const Redirection&) = delete;

private:
    int fd_;
    int saved_;
};

// Without a callback the debuggee's output is the host's: here the host's standard output
// and error are files for the length of the run.
TEST_F(ProcessKernelSession, WithoutACallbackTheOutputGoesToTheHostsOwn) {
    kernel->setOutputCallback({});
    Value handle;
    Value ended;
    {
        const Redirection out(1, directory.file("stdout.txt"));
        const Redirection err(2, directory.file("stderr.txt"));
        handle = load("script");
        ended = kernel->_DBGGO(handle);  // no breakpoint: runs to its end
    }
    EXPECT_EQ(ended, Value(true));
    EXPECT_EQ(kernel->_DBGEXITCODE(handle), Value(3));
    EXPECT_EQ(directory.read("stdout.txt"), "out:started\n");
    EXPECT_EQ(directory.read("stderr.txt"), "err:started\n");
    EXPECT_EQ(caughtOutput() + caughtError(), "");
    EXPECT_EQ(kernel->_DBGDELETEAPPLICATION(handle), Value(true));
}

TEST_F(ProcessKernelSession, FramesThatAnswerNoRequestArePassedOver) {
    const Value handle = load("chatty");
    ASSERT_NE(handle, Value(0));
    EXPECT_EQ(kernel->_DBGEXECUTEMACRO("nCount * 2"), Value("N: 84"));
    EXPECT_EQ(kernel->_DBGGO(handle), Value(true));
    EXPECT_EQ(kernel->_DBGEXITCODE(handle), Value(3));
    EXPECT_EQ(kernel->_DBGDELETEAPPLICATION(handle), Value(true));
}

TEST_F(ProcessKernelSession, LargeMessagesCrossWholeAndTooLargeOnesAreRefusedUnsent) {
    const Value handle = load("script");
    ASSERT_NE(handle, Value(0));
    // Megabytes in both directions, over many reads of the socket.
    const std::size_t size = 1u << 20;
    const Value big = kernel->_DBGEXECUTEMACRO("BIG:" + std::to_string(size));
    ASSERT_EQ(big.asString().size(), size + 3);
    EXPECT_EQ(big.asString()[3 + 7], static_cast<char>(7));
    EXPECT_EQ(kernel->_DBGEXECUTEMACRO("SIZE:" + std::string(size, '\n')),
              Value("N: " + std::to_string(size)));
    // A request beyond the frame limit fails alone; the channel stays good.
    EXPECT_EQ(kernel->_DBGEXECUTEMACRO(std::string(64u << 20, 'y')),
              Value("oError:description : No connection to debugge"));
    EXPECT_EQ(kernel->_DBGLASTERROR(), Value(269));
    EXPECT_EQ(kernel->_DBGEXECUTEMACRO("nCount * 2"), Value("N: 84"));
    EXPECT_EQ(kernel->_DBGDELETEAPPLICATION(handle), Value(true));
}

TEST_F(ProcessKernelSession, ASecondLoadIsRefusedWhileOneProgramIsLoaded) {
    const Value handle = load("script");
    ASSERT_NE(handle, Value(0));
    EXPECT_EQ(load("script"), Value(0));
    EXPECT_EQ(kernel->_DBGLASTERROR(), Value(260));
    EXPECT_EQ(kernel->_DBGDELETEAPPLICATION(handle), Value(true));
    // Handles are never given twice.
    const Value next = load("script");
    EXPECT_GT(next.asNumber(), handle.asNumber());
    EXPECT_EQ(kernel->_DBGDELETEAPPLICATION(next), Value(true));
}

}  // namespace
}  // namespace orl::test

namespace orl::test {
namespace {

TEST_F(FakeAgentTest, TheChannelTrafficCountsEveryFrameEachWay) {
    EXPECT_EQ(kernel->channelTraffic().framesSent, 0u) << "nothing loaded";
    const Value handle = load("script");
    ASSERT_NE(handle, Value(0));
    // The hello and the load's answer came; the load request went.
    const ProcessKernel::Traffic loaded = kernel->channelTraffic();
    EXPECT_EQ(loaded.framesSent, 1u);
    EXPECT_EQ(loaded.framesReceived, 2u);
    EXPECT_GT(loaded.bytesReceived, 8u);

    EXPECT_EQ(kernel->_DBGEXECUTEMACRO("nCount * 2"), Value("N: 84"));
    const ProcessKernel::Traffic evaluated = kernel->channelTraffic();
    EXPECT_EQ(evaluated.framesSent, 2u);
    EXPECT_EQ(evaluated.framesReceived, 3u);
    // {1, "_DBGEXECUTEMACRO", "nCount * 2"} after its 4-byte header; the answer {1, "N: 84"}.
    EXPECT_EQ(evaluated.bytesSent - loaded.bytesSent, 4u + 37u);
    EXPECT_EQ(evaluated.bytesReceived - loaded.bytesReceived, 4u + 12u);

    // Answered by the kernel itself: nothing crosses.
    EXPECT_EQ(kernel->_DBGRUNSTATE(handle), Value(1));
    EXPECT_EQ(kernel->_DBGHASDEBUGINFO(), Value(true));
    EXPECT_EQ(kernel->channelTraffic().framesSent, 2u);
    // A stop is a frame alone, with no answer.
    EXPECT_EQ(kernel->_DBGSTOP(handle), Value(true));
    EXPECT_EQ(kernel->channelTraffic().framesSent, 3u);
    EXPECT_EQ(kernel->channelTraffic().framesReceived, 3u);

    EXPECT_EQ(kernel->_DBGDELETEAPPLICATION(handle), Value(true));
    EXPECT_EQ(kernel->channelTraffic().framesReceived, 0u) << "nothing loaded";
}

}  // namespace
}  // namespace orl::test

namespace orl::test {
namespace {

// A CTRL-C at the host's terminal goes to the host's process group: the debuggee is not in
// it, so only the front end hears it (and may stop the program).
TEST_F(FakeAgentTest, TheDebuggeeLeadsAProcessGroupOfItsOwn) {
    const Value handle = load("script");
    ASSERT_NE(handle, Value(0));
    const auto pid = static_cast<pid_t>(kernel->debuggeeProcessId());
    EXPECT_EQ(::getpgid(pid), pid);
    EXPECT_NE(::getpgid(pid), ::getpgrp());
    EXPECT_EQ(kernel->_DBGDELETEAPPLICATION(handle), Value(true));
}

}  // namespace
}  // namespace orl::test

namespace orl::test {
namespace {

// What only the program's image decides (its files, module, procedures and their first lines)
// is asked once per load; the same request later is answered from what the kernel kept.
TEST_F(FakeAgentTest, AnswersThatOnlyTheImageDecidesAreAskedOncePerLoad) {
    const Value handle = load("echo");
    ASSERT_NE(handle, Value(0));
    const auto sent = [this] { return kernel->channelTraffic().framesSent; };
    Value files;
    const Value first = kernel->_DBGGETFILENAMES(handle, files);
    const std::uint64_t afterFirst = sent();
    EXPECT_EQ(files, Value("R1"));
    // The caller's copy is its own: changing it changes nothing kept.
    files = Value::array({"changed"});
    Value again = Value::array({"stale"});
    EXPECT_EQ(valueToText(kernel->_DBGGETFILENAMES(handle, again)), valueToText(first));
    EXPECT_EQ(again, Value("R1"));
    EXPECT_EQ(sent(), afterFirst) << "no second request";
    EXPECT_EQ(kernel->_DBGLASTERROR(), Value(0));

    struct Call {
        const char* name;
        std::function<Value()> call;
        bool kept;
    };
    Value out;
    const Call calls[] = {
        {"procedures of a file",
         [&] { return kernel->_DBGGETMODULEPROCEDURES(handle, "a.tvx", out); }, true},
        {"first line", [&] { return kernel->_DBGGETFIRSTPROCEDURELINE(handle, "a.tvx", "MAIN"); },
         true},
        {"modules", [&] { return kernel->_DBGGETMODULES(handle, out); }, true},
        {"a file's module", [&] { return kernel->_DBGGETMODULEFILE(handle, "a.tvx"); }, true},
        {"a source search (on disk)", [&] { return kernel->_DBGSEARCHSOURCEFILE(handle, "a.tvx"); },
         false},
        {"the position",
         [&] {
             Value file, line;
             return kernel->_DBGGETCURRENTFILEANDLINE(handle, file, line);
         },
         false},
        {"an evaluation", [&] { return kernel->_DBGEXECUTEMACRO("nCount"); }, false},
        {"the call stack",
         [&] {
             Value text;
             return kernel->_DBGREADCALLSTACK(handle, text);
         },
         false},
    };
    for (const Call& c : calls) {
        SCOPED_TRACE(c.name);
        const Value answer = c.call();
        const std::uint64_t before = sent();
        EXPECT_EQ(valueToText(c.call()), valueToText(answer));
        EXPECT_EQ(sent() - before, c.kept ? 0u : 1u);
    }
    // Other arguments are another request.
    const std::uint64_t before = sent();
    kernel->_DBGGETFIRSTPROCEDURELINE(handle, "a.tvx", "SHOW");
    EXPECT_EQ(sent() - before, 1u);
    EXPECT_EQ(kernel->_DBGDELETEAPPLICATION(handle), Value(true));

    // The next program is asked afresh.
    const Value next = load("echo");
    ASSERT_NE(next, Value(0));
    const std::uint64_t fresh = sent();
    kernel->_DBGGETFILENAMES(next, files);
    EXPECT_EQ(sent() - fresh, 1u);
    EXPECT_EQ(kernel->_DBGDELETEAPPLICATION(next), Value(true));
}

TEST_F(FakeAgentTest, AnAnswerWithAnErrorIsNotKept) {
    const Value handle = load("nodebug");
    ASSERT_NE(handle, Value(0));
    for (int time = 1; time <= 2; ++time) {
        SCOPED_TRACE(time);
        const std::uint64_t before = kernel->channelTraffic().framesSent;
        Value files;
        EXPECT_EQ(kernel->_DBGGETFILENAMES(handle, files), Value(false));
        EXPECT_EQ(kernel->_DBGLASTERROR(), Value(257));
        EXPECT_EQ(kernel->channelTraffic().framesSent - before, 1u);
    }
    EXPECT_EQ(kernel->_DBGDELETEAPPLICATION(handle), Value(true));
}

}  // namespace
}  // namespace orl::test
