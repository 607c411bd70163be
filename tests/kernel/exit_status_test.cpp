// Exit codes of ended debuggees: the program's own status, and for signals the negative
// exception codes the exit messages explain.
#include "orldapi/kernel/exit_status.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace orl::kernel {
namespace {

// One row of the table: a signal, the code expected for it and whether it counts as a crash. The
// code is a signed 32-bit number, so a value with the top bit set shows as negative: 0xC0000005 is
// -1073741819.
struct SignalCode {
    int signal;
    std::int32_t code;
    bool crash;
};

class SignalExitCode : public ::testing::TestWithParam<SignalCode> {};

TEST_P(SignalExitCode, IsTheExceptionCodeOfItsKind) {
    EXPECT_EQ(exitCodeOfSignal(GetParam().signal), GetParam().code);
    EXPECT_EQ(isCrashSignal(GetParam().signal), GetParam().crash);
}

// Signals that merely end a program share one code, while each crash signal has its own.
// 0x80000003 does not fit a signed 32-bit integer, hence the unsigned literal and the cast, which
// gives -2147483645.
INSTANTIATE_TEST_SUITE_P(
    Signals, SignalExitCode,
    ::testing::Values(SignalCode{SIGINT, -1073741510, false},
                      SignalCode{SIGTERM, -1073741510, false},
                      SignalCode{SIGKILL, -1073741510, false},
                      SignalCode{SIGHUP, -1073741510, false},
                      SignalCode{SIGUSR1, -1073741510, false},
                      SignalCode{SIGSEGV, -1073741819, true}, SignalCode{SIGBUS, -1073741818, true},
                      SignalCode{SIGILL, -1073741795, true}, SignalCode{SIGFPE, -1073741676, true},
                      SignalCode{SIGABRT, -1073740791, true}, SignalCode{SIGSYS, -1073741796, true},
                      SignalCode{SIGTRAP, static_cast<std::int32_t>(0x80000003u), true}));

// Statuses as the system reports them, from real children.
int statusOfChild(int exitCode, int signal) {
    const pid_t child = ::fork();
    // The child must leave through _exit: returning would run the rest of the tests a second time,
    // and a plain exit would flush output buffers copied from the parent.
    if (child == 0) {
        if (signal != 0) {
            // A handler or an ignored signal inherited from the test process would keep the signal
            // from killing the child.
            std::signal(signal, SIG_DFL);
            ::kill(::getpid(), signal);
        }
        ::_exit(exitCode);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // This is the raw wait status, not yet an exit code.
    return status;
}

TEST(WaitStatusExitCode, ExitedProgramsGiveTheirOwnCode) {
    EXPECT_EQ(exitCodeOfWaitStatus(statusOfChild(0, 0)), 0);
    EXPECT_EQ(exitCodeOfWaitStatus(statusOfChild(3, 0)), 3);
    // 255 is the largest status a child can report, and it must not turn into -1.
    EXPECT_EQ(exitCodeOfWaitStatus(statusOfChild(255, 0)), 255);
}

TEST(WaitStatusExitCode, KilledProgramsGiveTheCodeOfTheirSignal) {
    EXPECT_EQ(exitCodeOfWaitStatus(statusOfChild(0, SIGTERM)), -1073741510);
    EXPECT_EQ(exitCodeOfWaitStatus(statusOfChild(0, SIGSEGV)), -1073741819);
}

}  // namespace
}  // namespace orl::kernel
