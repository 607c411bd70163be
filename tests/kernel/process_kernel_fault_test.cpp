// Debuggees that fail: each gives its failure answers, its exit code and message, and its
// error number; go never hangs, and nothing is left behind (no child, no descriptor).
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "fake_agent_kernel.h"
#include "kernel_fixture.h"
#include "orldapi/orldapi.h"
#include "temp_dir.h"
#include "value_printer.h"

namespace orl::test {
namespace {

// The mode is handed to the fake agent as its argument and picks the way it fails; the fields from
// goAnswer on are what the session must report afterwards.
struct RunFault {
    const char* mode;
    int exitGraceMs;  // how long the kernel waits for a process whose channel closed
    bool goAnswer;
    long long exitCode;
    long long lastError;
    const char* exitMessage;
};

class FailingRun : public FakeAgentTest, public ::testing::WithParamInterface<RunFault> {
protected:
    KernelGuard guard{kernel};
    TempDir directory;
    // Members are built in the order they are declared, so directory must stay above this line,
    // which uses its path.
    WorkingDirectoryGuard workingDirectory{directory.path()};
    // Counted last, so descriptors that the members above may hold are already in the number and
    // do not look like leaks.
    const int descriptorsBefore = openDescriptorCount();
};

TEST_P(FailingRun, EndsTheDebuggeeWithItsExitCodeAndError) {
    const RunFault& fault = GetParam();
    // The first wait is for the hello, the second for the process to exit once its channel has
    // closed.
    withWaits(std::chrono::milliseconds(5000), std::chrono::milliseconds(fault.exitGraceMs));
    const auto session = DEBUGAPI().New();
    ASSERT_TRUE(session->load(kFakeAgent, fault.mode));
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(session->go(), Value(fault.goAnswer));
    // Three seconds is less than the 5000 ms waits, so a go that sat one of them out in full would
    // fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
    EXPECT_EQ(session->getLastError(), Value(fault.lastError));
    EXPECT_EQ(session->isRunning(), Value(0));
    EXPECT_EQ(session->getExitCode(), Value(fault.exitCode));
    EXPECT_EQ(session->getExitMessage(), fault.exitMessage);
    // Checked before unload: the end of the run itself must have reaped the process.
    EXPECT_TRUE(hasNoChild());
    // Every later command meets the ended debuggee.
    EXPECT_EQ(session->go(), Value(false));
    // The error is now 261 whatever the first go left, even in "exit", where that go answered true
    // with error 0.
    EXPECT_EQ(session->getLastError(), Value(261));
    EXPECT_EQ(session->getCurrentLine(), Value(0));
    EXPECT_EQ(session->unload(), Value(true));
    EXPECT_EQ(openDescriptorCount(), descriptorsBefore);
}

// Only "exit" counts as a successful go: the program ended by itself with code 5. "crash" reports
// one number as both exit code and last error, while the channel faults share an exit code and
// differ in the error, 269 for unusable data and 272 for a closed channel. "close" gets 300 ms
// because a full 5000 ms wait would break the three-second limit of the test.
INSTANTIATE_TEST_SUITE_P(
    Modes, FailingRun,
    ::testing::Values(
        RunFault{"crash", 5000, false, -1073741819, -1073741819,
                 "Program terminated, Exit Code: -1073741819"},
        RunFault{"garbage", 5000, false, -1073741510, 269,
                 "Program terminated by CTRL-C Exception"},
        RunFault{"huge", 5000, false, -1073741510, 269, "Program terminated by CTRL-C Exception"},
        RunFault{"close", 300, false, -1073741510, 272, "Program terminated by CTRL-C Exception"},
        RunFault{"exit", 5000, true, 5, 0, "Program terminated, Exit Code: 5"}),
    [](const ::testing::TestParamInfo<RunFault>& info) { return std::string(info.param.mode); });

// A row describes a load that must fail; lastError is the only expected value that differs between
// rows, since the rest of the outcome is the same for all of them.
struct LoadFault {
    const char* name;
    int helloTimeoutMs;   // how long the kernel waits for the hello
    std::string program;  // "" for the fake agent
    Value arguments;
    long long lastError;
};

class FailingLoad : public FakeAgentTest, public ::testing::WithParamInterface<LoadFault> {
protected:
    TempDir directory;
    const int descriptorsBefore = openDescriptorCount();
};

TEST_P(FailingLoad, AnswersNoHandleAndLeavesNothingRunning) {
    const LoadFault& fault = GetParam();
    withWaits(std::chrono::milliseconds(fault.helloTimeoutMs), std::chrono::milliseconds(5000));
    directory.write("notes.txt", "not a program\n");
    ::mkdir(directory.file("folder.exe").c_str(), 0755);
    std::string program = fault.program.empty() ? kFakeAgent : fault.program;
    // The table is built before the fixture has a temporary directory, so "@missing.exe" stands
    // for missing.exe inside it and gets its full path only here.
    if (program.rfind("@", 0) == 0) program = directory.file(program.substr(1));
    const Value handle = kernel->_DBGLOADAPPLICATION(program, fault.arguments, Value(), Value());
    EXPECT_EQ(handle, Value(0));
    EXPECT_EQ(kernel->_DBGLASTERROR(), Value(fault.lastError));
    // The failed load gave no handle to ask with, so 1 is used; the answer must be "not running".
    EXPECT_EQ(kernel->_DBGRUNSTATE(1), Value(0));
    EXPECT_EQ(kernel->_DBGHASDEBUGINFO(), Value(false));
    EXPECT_EQ(kernel->debuggeeProcessId(), -1);
    EXPECT_TRUE(hasNoChild());
    EXPECT_EQ(openDescriptorCount(), descriptorsBefore);
    // The kernel is free for the next program.
    const Value next = load("script");
    EXPECT_NE(next, Value(0));
    EXPECT_EQ(kernel->_DBGDELETEAPPLICATION(next), Value(true));
}

// Three rows give 267 because no hello arrives: the agent exits, hangs, or the program is no agent
// at all. Only "never_says_hello" has to sit out the wait, hence its 500 ms. A missing file and a
// folder both count as not found (262), while notes.txt is found but cannot be started (273).
INSTANTIATE_TEST_SUITE_P(
    Programs, FailingLoad,
    ::testing::Values(LoadFault{"exits_before_hello", 5000, "", "nohello", 267},
                      LoadFault{"never_says_hello", 500, "", "hang", 267},
                      LoadFault{"speaks_another_protocol", 5000, "", "oldhello", 274},
                      LoadFault{"agent_refuses", 5000, "", "refuse", 257},
                      LoadFault{"no_agent", 5000, "/bin/true", Value(), 267},
                      LoadFault{"missing_file", 5000, "@missing.exe", Value(), 262},
                      LoadFault{"folder", 5000, "@folder.exe", Value(), 262},
                      LoadFault{"not_executable", 5000, "@notes.txt", Value(), 273}),
    [](const ::testing::TestParamInfo<LoadFault>& info) { return std::string(info.param.name); });

TEST_F(FakeAgentTest, ALoadWithoutATextFileNameFindsNoFile) {
    EXPECT_EQ(kernel->_DBGLOADAPPLICATION(Value(), Value(), Value(), Value()), Value(0));
    EXPECT_EQ(kernel->_DBGLASTERROR(), Value(262));
}

TEST_F(FakeAgentTest, KilledFromOutsideWhileStoppedIsSeenAsEnded) {
    const Value handle = load("script");
    ASSERT_NE(handle, Value(0));
    ::kill(static_cast<pid_t>(kernel->debuggeeProcessId()), SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    // A signal takes effect some time after kill returns, so the state is polled. The loop also
    // ends at the deadline, which is why the state is checked once more below.
    while (kernel->_DBGRUNSTATE(handle) != Value(0) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(kernel->_DBGRUNSTATE(handle), Value(0));
    EXPECT_EQ(kernel->_DBGEXITCODE(handle), Value(-1073741510));
    EXPECT_TRUE(hasNoChild());
    // This function takes no handle and reports its failure as a text; the number is in the last
    // error.
    EXPECT_EQ(kernel->_DBGEXECUTEMACRO("nCount * 2"),
              Value("oError:description : No connection to debugge"));
    EXPECT_EQ(kernel->_DBGLASTERROR(), Value(261));
    EXPECT_EQ(kernel->_DBGDELETEAPPLICATION(handle), Value(true));
}

// A host that lets the system reap its children (SIGCHLD ignored) loses the exit status,
// nothing else: the run ends, the exit code is unknown (-1), nothing waits for ever.
TEST_F(FakeAgentTest, AHostThatIgnoresItsChildrenLosesOnlyTheExitCode) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction before {};
    ASSERT_EQ(::sigaction(SIGCHLD, &ignore, &before), 0);
    // Results are only collected until the old SIGCHLD action is back. An ASSERT among these calls
    // could return early and leave the signal ignored for the tests that follow in this process.
    const Value handle = load("script");
    const Value ended = kernel->_DBGGO(handle);  // no breakpoint: to the end
    const Value exitCode = kernel->_DBGEXITCODE(handle);
    const Value state = kernel->_DBGRUNSTATE(handle);
    const Value unloaded = kernel->_DBGDELETEAPPLICATION(handle);
    ::sigaction(SIGCHLD, &before, nullptr);
    EXPECT_NE(handle, Value(0));
    EXPECT_EQ(ended, Value(true));
    EXPECT_EQ(exitCode, Value(-1));
    EXPECT_EQ(state, Value(0));
    EXPECT_EQ(unloaded, Value(true));
    EXPECT_TRUE(hasNoChild());
}

TEST_F(FakeAgentTest, DestroyingTheKernelEndsItsDebuggee) {
    ASSERT_NE(load("loop"), Value(0));
    // No unload comes first: ending and reaping the program is left to the kernel's destructor,
    // which runs here only if this pointer is the last owner.
    kernel.reset();
    EXPECT_TRUE(hasNoChild());
}

}  // namespace
}  // namespace orl::test

namespace orl::test {
namespace {

struct Wedged {
    const char* name;
    const char* mode;
    bool evaluation;  // an evaluation that waits for a stop, else a read the agent is slow at
};

class WedgedDebuggee : public FakeAgentTest, public ::testing::WithParamInterface<Wedged> {};

// A call the debuggee does not answer fails at its deadline with 279; the late answer is
// passed over, and the next call is answered as ever.
TEST_P(WedgedDebuggee, FailsTheCallAtItsDeadlineAndTheNextOneIsAnswered) {
    ProcessKernel::Options options = generousWaits();
    options.callTimeout = std::chrono::milliseconds(300);
    options.evaluationTimeout = std::chrono::milliseconds(300);
    kernel = caughtKernel(options);
    const Value handle = load(GetParam().mode);
    ASSERT_NE(handle, Value(0));
    const auto started = std::chrono::steady_clock::now();
    if (GetParam().evaluation) {
        EXPECT_EQ(kernel->_DBGEXECUTEMACRO("HANG"),
                  Value("oError:description : the debuggee did not answer"));
    } else {
        Value file;
        Value line;
        EXPECT_EQ(kernel->_DBGGETCURRENTFILEANDLINE(handle, file, line), Value(false));
    }
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(kernel->_DBGLASTERROR(), Value(279));
    EXPECT_GE(waited, std::chrono::milliseconds(300));
    EXPECT_LT(waited, std::chrono::seconds(2));
    // The evaluation given up on was asked to stop; the slow read answers late. Either
    // answer is passed over (the slow one comes within the next call's wait).
    std::this_thread::sleep_for(std::chrono::milliseconds(GetParam().evaluation ? 0 : 1800));
    EXPECT_EQ(kernel->_DBGEXECUTEMACRO("nCount * 2"), Value("N: 84"));
    EXPECT_EQ(kernel->_DBGLASTERROR(), Value(0));
    EXPECT_EQ(kernel->_DBGRUNSTATE(handle), Value(1));
    EXPECT_EQ(kernel->_DBGDELETEAPPLICATION(handle), Value(true));
}

INSTANTIATE_TEST_SUITE_P(Calls, WedgedDebuggee,
                         ::testing::Values(Wedged{"evaluation", "script", true},
                                           Wedged{"read", "slow", false}),
                         [](const ::testing::TestParamInfo<Wedged>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace orl::test
