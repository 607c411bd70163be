// The debuggee's process group and its process descriptor: a kill or an unload ends the
// programs the debuggee started, also in a host that lets the system reap its children
// (SIGCHLD ignored), and then no other process is signalled, not even one that was given the
// number of a debuggee that ended.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>

#include "fake_agent_kernel.h"

namespace orl::test {
namespace {

// Sets SIGCHLD's disposition for a test and restores the one before.
class ChildSignalGuard {
public:
    explicit ChildSignalGuard(bool ignore) {
        struct sigaction action {};
        action.sa_handler = ignore ? SIG_IGN : SIG_DFL;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGCHLD, &action, &before_);
    }
    ~ChildSignalGuard() { ::sigaction(SIGCHLD, &before_, nullptr); }
    ChildSignalGuard(const ChildSignalGuard&) = delete;
    ChildSignalGuard& operator=(const ChildSignalGuard&) = delete;

private:
    struct sigaction before_ {};
};

// True while a process of that number runs (a zombie has ended).
bool runs(long pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

bool endsWithin(long pid, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (runs(pid)) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

struct GroupEnd {
    const char* name;
    bool unload;         // unload, else kill
    bool ignoreSigchld;  // the host lets the system reap its children
};

class DebuggeesChildren : public FakeAgentTest, public ::testing::WithParamInterface<GroupEnd> {};

TEST_P(DebuggeesChildren, EndWithTheDebuggee) {
    const GroupEnd& end = GetParam();
    const ChildSignalGuard childSignal(end.ignoreSigchld);
    const Value handle = load("child");
    ASSERT_NE(handle, Value(0));
    // The child names itself on the output it shares with the debuggee.
    long child = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (child == 0 && std::chrono::steady_clock::now() < deadline) {
        const std::string text = caughtOutput();
        const std::size_t at = text.find("child:");
        if (at != std::string::npos && text.find('\n', at) != std::string::npos)
            child = std::stol(text.substr(at + 6));
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_GT(child, 0) << caughtOutput();
    ASSERT_TRUE(runs(child));

    const long debuggee = kernel->debuggeeProcessId();
    if (end.unload) {
        EXPECT_EQ(kernel->_DBGDELETEAPPLICATION(handle), Value(true));
    } else {
        EXPECT_EQ(kernel->_DBGKILLDEBUGGEE(handle), Value(true));
        EXPECT_EQ(kernel->_DBGRUNSTATE(handle), Value(0));
    }
    EXPECT_TRUE(endsWithin(child, std::chrono::seconds(2))) << "the debuggee's child lives on";
    EXPECT_FALSE(runs(debuggee));
    if (!end.unload) {
        EXPECT_EQ(kernel->_DBGDELETEAPPLICATION(handle), Value(true));
    }
    if (runs(child)) ::kill(static_cast<pid_t>(child), SIGKILL);
}

INSTANTIATE_TEST_SUITE_P(Ends, DebuggeesChildren,
                         ::testing::Values(GroupEnd{"kill", false, false},
                                           GroupEnd{"unload", true, false},
                                           GroupEnd{"kill_with_sigchld_ignored", false, true},
                                           GroupEnd{"unload_with_sigchld_ignored", true, true}),
                         [](const ::testing::TestParamInfo<GroupEnd>& info) {
                             return std::string(info.param.name);
                         });

// A child of this process given exactly `pid` (the system gives numbers in turn: the one
// after the last is asked for, a few times over in case another process takes it first); it
// leads a group of its own and waits. -1 when the number could not be had.
pid_t forkWithNumber(long pid) {
    for (int attempt = 0; attempt < 50; ++attempt) {
        {
            std::ofstream last("/proc/sys/kernel/ns_last_pid");
            if (!last) return -1;
            last << pid - 1;
            if (!last.flush()) return -1;
        }
        const pid_t child = ::fork();
        if (child == 0) {
            ::setpgid(0, 0);
            for (;;) ::pause();
        }
        if (child == pid) return child;
        if (child > 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
    }
    return -1;
}

// The pid-reuse window: a debuggee killed from outside is reaped by the system at once, and
// its number may go to a new process (here one of the host's own children, the worst case:
// a wait for that number finds it). The kernel never signals or waits for it.
TEST_F(FakeAgentTest, AnEndedDebuggeesNumberGivenToAnotherProcessIsLeftAlone) {
    const ChildSignalGuard childSignal(true);
    const Value handle = load("script");
    ASSERT_NE(handle, Value(0));
    const long debuggee = kernel->debuggeeProcessId();
    ASSERT_EQ(::kill(static_cast<pid_t>(debuggee), SIGKILL), 0);
    ASSERT_TRUE(endsWithin(debuggee, std::chrono::seconds(2)));
    const pid_t other = forkWithNumber(debuggee);
    if (other < 0) GTEST_SKIP() << "the system gives no chosen process number here";

    EXPECT_EQ(kernel->_DBGKILLDEBUGGEE(handle), Value(false));
    EXPECT_EQ(kernel->_DBGLASTERROR(), Value(261));
    EXPECT_EQ(kernel->_DBGRUNSTATE(handle), Value(0));
    EXPECT_EQ(kernel->_DBGDELETEAPPLICATION(handle), Value(true));
    EXPECT_EQ(::kill(other, 0), 0) << "the process that took the debuggee's number was killed";
    ::kill(other, SIGKILL);
    ::waitpid(other, nullptr, 0);
}

}  // namespace
}  // namespace orl::test
