// Real Tervix debuggees that fail: ended by a signal from outside while go waits, loads of
// files that are no debuggable program (a missing file or a folder the library refuses before
// it asks the kernel; the kernel's own answer, 262, is tested in process_kernel_fault_test.cpp),
// breakpoints the program cannot take. Each gives the
// library's failure answers and exit messages, go never hangs, and no child process or
// descriptor is left behind.
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <fstream>

#include "real_debuggee.h"

namespace orl::test {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

struct OutsideEnd {
    const char* name;
    int signal;
    long long exitCode;
    long long lastError;
    bool fatalLog;  // the runtime's own handler writes ORLFATAL.LOG before it dies
};

class EndedFromOutside : public RealDebuggeeTest,
                         public ::testing::WithParamInterface<OutsideEnd> {};

TEST_P(EndedFromOutside, GoReturnsWithTheExitCodeOfTheSignal) {
    const OutsideEnd& end = GetParam();
    const int descriptorsBefore = openDescriptorCount();
    const auto session = DEBUGAPI().New();
    ASSERT_TRUE(session->load(realProgram("spin"), Value(), Value(), signalDeathEnvironment()));
    const long pid = kernel->debuggeeProcessId();
    ASSERT_GT(pid, 0);
    std::thread outside([&] {
        waitUntilRunning(*kernel, session->handle);
        ::kill(static_cast<pid_t>(pid), end.signal);
    });
    const auto started = std::chrono::steady_clock::now();
    const Value answer = session->go();
    const auto waited = std::chrono::steady_clock::now() - started;
    outside.join();
    EXPECT_EQ(answer, Value(false));
    EXPECT_LT(waited, std::chrono::seconds(5));
    EXPECT_EQ(session->getLastError().asInteger(), end.lastError);
    EXPECT_EQ(session->isRunning(), Value(0));
    EXPECT_EQ(session->getExitCode(), Value(end.exitCode));
    // A crash is told by its code; the message points at the runtime's log when it wrote one
    // (the sanitizer configuration leaves the signal to the sanitizers and writes none).
    const bool logged = end.fatalLog && !kSanitized;
    EXPECT_EQ(std::ifstream(directory.file("ORLFATAL.LOG")).good(), logged);
    const std::string message =
        end.exitCode == -1073741510
            ? std::string("Program terminated by CTRL-C Exception")
            : std::string(logged ? "Program terminated abnormally, see ORLFATAL.LOG, Exit Code: "
                                 : "Program terminated, Exit Code: ") +
                  std::to_string(end.exitCode);
    EXPECT_EQ(session->getExitMessage(), message);
    EXPECT_TRUE(hasNoChild());
    // Every later command meets the ended debuggee.
    EXPECT_EQ(session->go(), Value(false));
    EXPECT_EQ(session->getLastError(), Value(261));
    EXPECT_EQ(session->executeMacro("nTurns"), nullptr);
    EXPECT_EQ(session->unload(), Value(true));
    EXPECT_EQ(openDescriptorCount(), descriptorsBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, EndedFromOutside,
    ::testing::Values(OutsideEnd{"killed", SIGKILL, -1073741510, 261, false},
                      OutsideEnd{"terminated", SIGTERM, -1073741510, 261, false},
                      OutsideEnd{"interrupted", SIGINT, -1073741510, 261, false},
                      OutsideEnd{"segmentation_fault", SIGSEGV, -1073741819, -1073741819, true},
                      OutsideEnd{"aborted", SIGABRT, -1073740791, -1073740791, true}),
    [](const ::testing::TestParamInfo<OutsideEnd>& info) { return std::string(info.param.name); });

TEST_F(RealDebuggeeTest, KilledFromOutsideWhileStoppedEveryCallAnswersItsFailure) {
    const auto session = DEBUGAPI().New();
    ASSERT_TRUE(session->load(realProgram("spin")));
    ASSERT_EQ(session->stepOver(), Value(true));
    ::kill(static_cast<pid_t>(kernel->debuggeeProcessId()), SIGKILL);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (session->isRunning() != Value(0) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(session->isRunning(), Value(0));
    EXPECT_EQ(session->getExitMessage(), "Program terminated by CTRL-C Exception");
    EXPECT_TRUE(hasNoChild());
    EXPECT_TRUE(session->getLocalVariables().empty());
    EXPECT_EQ(session->getLastError(), Value(261));
    EXPECT_TRUE(session->getCallStack().empty());
    EXPECT_EQ(session->stepInto(), Value(false));
    EXPECT_EQ(session->stop(), Value(false));
    EXPECT_EQ(session->unload(), Value(true));
}

struct BadLoad {
    const char* name;
    std::string file;  // relative: in the test's directory
    int helloTimeoutMs;
    long long lastError;
};

class LoadOfABadFile : public RealDebuggeeTest, public ::testing::WithParamInterface<BadLoad> {};

TEST_P(LoadOfABadFile, FailsWithItsErrorNumberAndLeavesNothing) {
    const BadLoad& bad = GetParam();
    withWaits(std::chrono::milliseconds(bad.helloTimeoutMs), std::chrono::milliseconds(5000));
    directory.write("notes.txt.exe", "not a program\n");
    directory.write("text.exe", "neither a program\n");
    ::chmod(directory.file("text.exe").c_str(), 0755);
    directory.write("script.exe", "#!/bin/sh\nexit 0\n");
    ::chmod(directory.file("script.exe").c_str(), 0755);
    directory.write("silent.exe", "#!/bin/sh\nexec sleep 30\n");
    ::chmod(directory.file("silent.exe").c_str(), 0755);
    const int descriptorsBefore = openDescriptorCount();

    const auto session = DEBUGAPI().New();
    EXPECT_FALSE(session->load(bad.file));
    EXPECT_EQ(session->getLastError().asInteger(), bad.lastError) << session->getLastMessage();
    EXPECT_EQ(session->isRunning(), Value(0));
    EXPECT_EQ(session->exeHasDebugInfo(), Value(false));
    EXPECT_EQ(kernel->debuggeeProcessId(), -1);
    EXPECT_TRUE(hasNoChild());
    EXPECT_EQ(openDescriptorCount(), descriptorsBefore);
    // The kernel is free for a good program afterwards.
    EXPECT_TRUE(session->load(realProgram("short")));
    EXPECT_EQ(session->go(), Value(true));
    EXPECT_EQ(session->getExitCode(), Value(4));
    EXPECT_EQ(session->unload(), Value(true));
}

INSTANTIATE_TEST_SUITE_P(
    Files, LoadOfABadFile,
    ::testing::Values(BadLoad{"text_without_execute_permission", "notes.txt.exe", 5000, 273},
                      BadLoad{"executable_text", "text", 5000, 273},
                      BadLoad{"script_that_ends", "script", 5000, 267},
                      BadLoad{"script_that_stays_silent", "silent", 300, 267},
                      BadLoad{"a_tervix_source_file", realSource("short"), 5000, 273}),
    [](const ::testing::TestParamInfo<BadLoad>& info) { return std::string(info.param.name); });

struct BreakpointCase {
    const char* name;
    bool debugInfo;  // the program built with -g
    std::string file;
    int line;
    int state;
};

class BreakpointOnLoad : public RealDebuggeeTest,
                         public ::testing::WithParamInterface<BreakpointCase> {};

// A breakpoint set before the load is given to the program as it loads; one the program
// cannot take is marked invalid, and the program runs through to its end.
TEST_P(BreakpointOnLoad, IsSetOnlyWhereTheProgramHasCode) {
    const BreakpointCase& c = GetParam();
    const auto session = DEBUGAPI().New();
    ASSERT_EQ(session->setBreakpoint(c.file, c.line), Value(true));
    ASSERT_TRUE(session->load(realProgram("short", c.debugInfo)));
    EXPECT_EQ(session->exeHasDebugInfo(), Value(c.debugInfo));
    EXPECT_EQ(session->getBreakpointState(c.file, c.line), Value(c.state));
    EXPECT_EQ(session->go(), Value(true));
    if (c.state == BP_STATE_SET) {
        EXPECT_EQ(session->getCurrentLine(), Value(c.line));
        EXPECT_EQ(session->go(), Value(true));
    }
    EXPECT_EQ(session->isRunning(), Value(0));
    EXPECT_EQ(session->getExitMessage(), "Program terminated, Exit Code: 4");
    EXPECT_NE(caughtOutput().find("counted 3"), std::string::npos);
    EXPECT_EQ(session->unload(), Value(true));
}

INSTANTIATE_TEST_SUITE_P(
    Places, BreakpointOnLoad,
    ::testing::Values(
        BreakpointCase{"a_line_with_code", true, realSource("short"), 4, BP_STATE_SET},
        BreakpointCase{"a_comment_line", true, realSource("short"), 1, BP_STATE_INVALID},
        BreakpointCase{"past_the_end", true, realSource("short"), 80, BP_STATE_INVALID},
        BreakpointCase{"a_file_the_program_does_not_have", true, "/nowhere/other.tvx", 4,
                       BP_STATE_INVALID},
        BreakpointCase{"the_same_name_in_another_folder", true, "/nowhere/short.tvx", 4,
                       BP_STATE_INVALID},
        BreakpointCase{"a_program_without_debug_information", false, realSource("short"), 4,
                       BP_STATE_INVALID}),
    [](const ::testing::TestParamInfo<BreakpointCase>& info) {
        return std::string(info.param.name);
    });

TEST_F(RealDebuggeeTest, WithoutDebugInformationEveryBreakpointIsRefusedWith257) {
    const auto session = DEBUGAPI().New();
    ASSERT_TRUE(session->load(realProgram("short", false)));
    EXPECT_EQ(session->exeHasDebugInfo(), Value(false));
    for (const std::string& file : {realSource("short"), std::string("short.tvx")}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(session->setBreakpoint(file, 4), Value(false)) << "the kernel's answer";
        EXPECT_EQ(session->getBreakpointState(file, 4), Value(BP_STATE_INVALID));
        EXPECT_EQ(kernel->_DBGSETUSERBREAKPOINT(session->handle, file, 4), Value(false));
        EXPECT_EQ(session->getLastError(), Value(257));
    }
    EXPECT_EQ(session->go(), Value(true));
    EXPECT_EQ(session->getExitCode(), Value(4));
    EXPECT_EQ(session->unload(), Value(true));
}

}  // namespace
}  // namespace orl::test

namespace orl::test {
namespace {

// An evaluation that never returns, ended by the debuggee's crash: the evaluation gives the
// failure text, the crash its code, and the session sees the program ended.
TEST_F(RealDebuggeeTest, ACrashDuringAnEvaluationEndsItWithTheFailureText) {
    const auto session = DEBUGAPI().New();
    ASSERT_TRUE(session->load(realProgram("spin"), Value(), Value(), signalDeathEnvironment()));
    ASSERT_EQ(session->stepOver(), Value(true));
    const auto pid = static_cast<pid_t>(kernel->debuggeeProcessId());
    std::thread outside([pid] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ::kill(pid, SIGSEGV);
    });
    const auto started = std::chrono::steady_clock::now();
    const Value answer = kernel->_DBGEXECUTEMACRO("Forever()");
    outside.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_EQ(answer, Value("oError:description : No connection to debugge"));
    EXPECT_EQ(session->getLastError().asInteger(), -1073741819);
    EXPECT_EQ(session->isRunning(), Value(0));
    EXPECT_EQ(session->getExitCode(), Value(-1073741819));
    EXPECT_TRUE(hasNoChild());
    EXPECT_EQ(session->unload(), Value(true));
}

}  // namespace
}  // namespace orl::test

namespace orl::test {
namespace {

// A program that hangs: a stop ends its run, a stop ends an evaluation that never returns, and
// the unload leaves no child and no descriptor behind.
TEST_F(RealDebuggeeTest, AHangingProgramIsStoppedAndUnloadedWithoutALeak) {
    const int descriptorsBefore = openDescriptorCount();
    const auto session = DEBUGAPI().New();
    ASSERT_TRUE(session->load(realProgram("spin")));
    std::thread frontEnd([&] {
        waitUntilRunning(*kernel, session->handle);
        EXPECT_EQ(session->stop(), Value(true));
    });
    EXPECT_EQ(session->go(), Value(true));
    frontEnd.join();
    EXPECT_EQ(kernel->lastStopReason().kind, StopReason::Kind::StopRequest);
    EXPECT_EQ(session->getLastError(), Value(263));
    const long long line = session->getCurrentLine().asInteger();
    EXPECT_TRUE(line >= 6 && line <= 8) << line;

    // An evaluation shows no run state: the front end presses stop until it returns.
    std::atomic<bool> returned{false};
    std::thread presser([&] {
        while (!returned) {
            kernel->_DBGSTOP(session->handle);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    const Value answer = kernel->_DBGEXECUTEMACRO("Forever()");
    returned = true;
    presser.join();
    EXPECT_EQ(answer.asString().rfind("oError:description : ", 0), 0u) << answer.asString();
    EXPECT_EQ(session->isRunning(), Value(1)) << "the program stays stopped";
    EXPECT_EQ(session->getCurrentLine().asInteger(), line);

    EXPECT_EQ(session->unload(), Value(true));
    EXPECT_TRUE(hasNoChild());
    EXPECT_EQ(openDescriptorCount(), descriptorsBefore);
}

}  // namespace
}  // namespace orl::test
