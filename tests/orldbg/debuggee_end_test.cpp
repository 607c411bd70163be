// A debuggee that ends without the debugger's doing: killed from outside while it stands at a
// stop or while it runs, crashed, or its channel broken. orldbg reports the end with the exit
// message at the next command (or when the run comes back), unloads the program, and every
// command after it finds no program.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "orldapi/orldapi.h"
#include "tools/orldbg/cli/debugger.h"

namespace {

using namespace std::chrono_literals;

long debuggeeProcessId() {
    const auto kernel = std::dynamic_pointer_cast<orl::ProcessKernel>(orl::installedDebugKernel());
    return kernel ? kernel->debuggeeProcessId() : -1;
}

// Kills the process and waits until it is dead, without reaping it (it is this process's
// child, the kernel's to reap): the debugger has to find the end itself.
void killAndWait(long pid) {
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGKILL), 0);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
            return;  // reaped already
        if (info.si_pid == pid) return;
        std::this_thread::sleep_for(5ms);
    }
    FAIL() << "the debuggee did not die";
}

std::string program(const char* name) { return std::string(ORLDBG_TEST_PROGRAMS) + "/" + name; }

// What one command line wrote.
std::string run(orldbg::cli::Debugger& debugger, std::ostringstream& out, const std::string& line) {
    out.str("");
    debugger.execute(line);
    return out.str();
}

constexpr const char* kKilled = "Program terminated by CTRL-C Exception\n";
constexpr const char* kNotRun = "The program is not being run.\n";

TEST(DebuggeeEnd, AProgramKilledWhileItStandsIsReportedEndedAtTheNextCommand) {
    for (const char* command : {"continue", "bt", "print nResult", "next", "locals"}) {
        SCOPED_TRACE(command);
        std::ostringstream out;
        orldbg::cli::Debugger debugger(out);
        ASSERT_TRUE(debugger.loadProgram(program("counter.tvx")));
        run(debugger, out, "break 12");
        ASSERT_NE(run(debugger, out, "run").find("Breakpoint 1, hit 1: TWICE"), std::string::npos)
            << out.str();
        killAndWait(debuggeeProcessId());
        EXPECT_EQ(run(debugger, out, command), std::string(kKilled) + kNotRun);
        EXPECT_EQ(run(debugger, out, "bt"), kNotRun) << "the program was unloaded";
        // Its breakpoints stay for the next run.
        EXPECT_NE(run(debugger, out, "run").find("Breakpoint 1, hit 1: TWICE"), std::string::npos)
            << out.str();
    }
}

TEST(DebuggeeEnd, AProgramKilledWhileItRunsEndsTheRunWithTheExitMessage) {
    std::ostringstream out;
    orldbg::cli::Debugger debugger(out);
    ASSERT_TRUE(debugger.loadProgram(program("endless.tvx")));
    std::thread killer([&] {
        while (!debugger.isRunning()) std::this_thread::sleep_for(5ms);
        std::this_thread::sleep_for(200ms);
        killAndWait(debuggeeProcessId());
    });
    const std::string answer = run(debugger, out, "run");
    killer.join();
    EXPECT_EQ(answer, kKilled);
    EXPECT_EQ(run(debugger, out, "print nTurns"), kNotRun);
}

TEST(DebuggeeEnd, ACrashOrABrokenChannelEndsTheRunWithAWordWhy) {
    struct Case {
        const char* mode;  // the stand-in agent's fault at `run`
        const char* report;
    };
    const Case cases[] = {
        {"garbage",
         "The debuggee's channel broke (Pipe communication error:trans).\n"
         "Program terminated by CTRL-C Exception\n"},
        {"close",
         "The debuggee's channel broke (Pipe communication error:disc).\n"
         "Program terminated by CTRL-C Exception\n"},
        {"crash", "Program terminated, Exit Code: -1073741819\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        std::ostringstream out;
        orldbg::cli::Debugger debugger(out);
        ASSERT_TRUE(debugger.loadProgram(ORLDBG_FAKE_AGENT, {c.mode}));
        const std::string answer = run(debugger, out, "run");
        // The stand-in writes a line of its own on each stream at its start.
        const std::size_t report = answer.find(c.report);
        EXPECT_NE(report, std::string::npos) << answer;
        EXPECT_EQ(answer.find("Step"), std::string::npos) << answer;
        EXPECT_EQ(run(debugger, out, "bt"), kNotRun);
    }
}

}  // namespace
