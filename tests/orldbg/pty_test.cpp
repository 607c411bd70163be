// orldbg at a terminal, driven through a pseudo-terminal: the prompt, tab completion of a
// command and of a variable, the history kept in ~/.orldbg_history and recalled with the up
// arrow, and CTRL-C during `continue` (and during an evaluation), which stops the program and
// leaves the debugger.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/support/missing_dependency.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// One orldbg under a pseudo-terminal, HOME in a fresh folder (where the history lands).
class Terminal {
public:
    Terminal(const std::string& program, const fs::path& home) {
        pid_ = ::forkpty(&master_, nullptr, nullptr, nullptr);
        if (pid_ == 0) {
            ::setenv("HOME", home.c_str(), 1);
            ::setenv("TERM", "xterm", 1);
            ::chdir(home.c_str());
            ::execl(ORLDBG_EXECUTABLE, ORLDBG_EXECUTABLE, program.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    ~Terminal() {
        if (pid_ > 0) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == 0) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
            }
        }
        if (master_ >= 0) ::close(master_);
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    bool started() const { return pid_ > 0 && master_ >= 0; }
    pid_t pid() const { return pid_; }

    // The terminal's local modes (ICANON, ECHO, ISIG), as the shell after the debugger finds
    // them.
    tcflag_t localModes() const {
        termios modes{};
        ::tcgetattr(master_, &modes);
        return modes.c_lflag & (ICANON | ECHO | ISIG);
    }

    void type(const std::string& keys) {
        [[maybe_unused]] const ssize_t n = ::write(master_, keys.data(), keys.size());
    }

    // Reads until the screen so far holds `text` after `from`; answers whether it came.
    bool waitFor(const std::string& text, std::chrono::milliseconds limit = 20s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (screen_.find(text, from_) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd fd{master_, POLLIN, 0};
            if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
            char buffer[4096];
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n <= 0) return false;
            screen_.append(buffer, static_cast<std::size_t>(n));
        }
        from_ = screen_.find(text, from_) + text.size();
        return true;
    }

    // Waits for the debugger to end; answers its exit status (128 + the signal that killed it),
    // or -1.
    int exitStatus(std::chrono::milliseconds limit = 20s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            char buffer[4096];
            pollfd fd{master_, POLLIN, 0};
            if (::poll(&fd, 1, 20) > 0 && ::read(master_, buffer, sizeof buffer) > 0) continue;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
        }
        return -1;
    }

    const std::string& screen() const { return screen_; }

private:
    pid_t pid_ = -1;
    int master_ = -1;
    std::string screen_;
    std::size_t from_ = 0;
};

class OrldbgTerminal : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = fs::temp_directory_path() /
                ("orldbg-pty-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(home_);
        fs::create_directories(home_);
    }
    void TearDown() override { fs::remove_all(home_); }

    static std::string program(const std::string& name) {
        return std::string(ORLDBG_TEST_PROGRAMS) + "/" + name + ".tvx";
    }

    fs::path home_;
};

TEST_F(OrldbgTerminal, PromptCompletionAndHistory) {
#ifndef ORLDBG_TEST_LINE_EDITING
    SKIP_FOR_MISSING_DEPENDENCY("orldbg was built without libedit: no completion, no history");
#endif
    Terminal terminal(program("counter"), home_);
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.waitFor("(orldbg) ")) << terminal.screen();
    // "brea" completes to the command "break".
    terminal.type("brea\t12\r");
    ASSERT_TRUE(terminal.waitFor("Breakpoint 1 at counter.tvx:12.")) << terminal.screen();
    ASSERT_TRUE(terminal.waitFor("(orldbg) "));
    terminal.type("run\r");
    ASSERT_TRUE(terminal.waitFor("Breakpoint 1, hit 1: TWICE at counter.tvx:12"))
        << terminal.screen();
    ASSERT_TRUE(terminal.waitFor("(orldbg) "));
    // A variable's name completes from the ones in scope: "nRe" to "nResult".
    terminal.type("print nRe\t\r");
    ASSERT_TRUE(terminal.waitFor("nResult = NIL")) << terminal.screen();
    ASSERT_TRUE(terminal.waitFor("(orldbg) "));
    // The up arrow recalls the line before.
    terminal.type("\x1b[A\r");
    ASSERT_TRUE(terminal.waitFor("nResult = NIL")) << terminal.screen();
    ASSERT_TRUE(terminal.waitFor("(orldbg) "));
    terminal.type("quit\r");
    EXPECT_EQ(terminal.exitStatus(), 0) << terminal.screen();

    std::ifstream history(home_ / ".orldbg_history");
    std::stringstream kept;
    kept << history.rdbuf();
    EXPECT_NE(kept.str().find("run"), std::string::npos) << kept.str();
    // libedit writes blanks as \040 in its history file.
    EXPECT_NE(kept.str().find("nResult"), std::string::npos) << kept.str();

    // A new session finds the history of the last one.
    Terminal again(program("counter"), home_);
    ASSERT_TRUE(again.waitFor("(orldbg) "));
    again.type("\x1b[A\r");
    ASSERT_TRUE(again.waitFor("quit")) << again.screen();
    EXPECT_EQ(again.exitStatus(), 0) << again.screen();
}

TEST_F(OrldbgTerminal, ControlCStopsTheRunningProgramNotTheDebugger) {
    Terminal terminal(program("endless"), home_);
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.waitFor("(orldbg) ")) << terminal.screen();
    terminal.type("continue\r");
    std::this_thread::sleep_for(300ms);  // well inside the endless loop
    terminal.type("\x03");
    ASSERT_TRUE(terminal.waitFor("Stopped by request: MAIN at endless.tvx:")) << terminal.screen();
    ASSERT_TRUE(terminal.waitFor("(orldbg) "));
    // An evaluation that never returns is ended the same way; the program stays stopped.
    terminal.type("print Forever()\r");
    std::this_thread::sleep_for(300ms);
    terminal.type("\x03");
    ASSERT_TRUE(terminal.waitFor("Cannot evaluate Forever(): evaluation stopped by the debugger"))
        << terminal.screen();
    ASSERT_TRUE(terminal.waitFor("(orldbg) "));
    terminal.type("print nTurns > 0\r");
    ASSERT_TRUE(terminal.waitFor(".T.")) << terminal.screen();
    ASSERT_TRUE(terminal.waitFor("(orldbg) "));
    terminal.type("quit\r");
    EXPECT_EQ(terminal.exitStatus(), 0) << terminal.screen();
}

// A signal that ends the debugger at the prompt (where the line editor has the terminal) or
// while a command runs (the signal keys turned off) leaves the terminal as it found it: the
// shell after it must not be without echo or line editing.
TEST_F(OrldbgTerminal, AnEndingSignalGivesTheTerminalBack) {
    for (const bool running : {false, true}) {
        SCOPED_TRACE(running ? "while the program runs" : "at the prompt");
        Terminal terminal(program("endless"), home_);
        ASSERT_TRUE(terminal.started());
        const tcflag_t before = terminal.localModes();
        ASSERT_EQ(before, static_cast<tcflag_t>(ICANON | ECHO | ISIG));
        ASSERT_TRUE(terminal.waitFor("(orldbg) ")) << terminal.screen();
        if (running) {
            terminal.type("continue\r");
            std::this_thread::sleep_for(300ms);  // well inside the endless loop
        } else {
            std::this_thread::sleep_for(100ms);  // the line editor reads
        }
        ASSERT_EQ(::kill(terminal.pid(), SIGTERM), 0);
        EXPECT_EQ(terminal.exitStatus(), 128 + SIGTERM) << terminal.screen();
        EXPECT_EQ(terminal.localModes(), before);
    }
}

}  // namespace
