// orldbg --batch on a .tvx and the signals that reach it: SIGTERM and SIGHUP end it at once,
// its program killed and its temporary build (made in TMPDIR) removed, with status 128 + the
// signal; SIGINT stops the running program as CTRL-C does at the prompt, and the commands go
// on; SIGINT with nothing running ends the session as SIGTERM does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// One `orldbg --batch program` reading its commands from a pipe, TMPDIR a fresh folder.
class BatchDebugger {
public:
    BatchDebugger(const std::string& program, const fs::path& temporary) {
        int input[2];
        int output[2];
        if (::pipe(input) != 0 || ::pipe(output) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(input[0], 0);
            ::dup2(output[1], 1);
            ::dup2(output[1], 2);
            for (const int fd : {input[0], input[1], output[0], output[1]}) ::close(fd);
            ::setenv("TMPDIR", temporary.c_str(), 1);
            ::execl(ORLDBG_EXECUTABLE, ORLDBG_EXECUTABLE, "--batch", program.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(input[0]);
        ::close(output[1]);
        commands_ = input[1];
        output_ = output[0];
    }
    ~BatchDebugger() {
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        for (const int fd : {commands_, output_})
            if (fd >= 0) ::close(fd);
    }
    BatchDebugger(const BatchDebugger&) = delete;
    BatchDebugger& operator=(const BatchDebugger&) = delete;

    bool started() const { return pid_ > 0 && commands_ >= 0; }
    pid_t pid() const { return pid_; }

    void send(const std::string& lines) {
        [[maybe_unused]] const ssize_t n = ::write(commands_, lines.data(), lines.size());
    }

    // Reads the output until it holds `text` (after what an earlier wait found).
    bool waitFor(const std::string& text, std::chrono::milliseconds limit = 30s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            const std::size_t found = seen_.find(text, searchFrom_);
            if (found != std::string::npos) {
                searchFrom_ = found + text.size();
                return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left <= 0ms) return false;
            pollfd fd{output_, POLLIN, 0};
            if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
            char buffer[4096];
            const ssize_t n = ::read(output_, buffer, sizeof buffer);
            if (n <= 0) return false;
            seen_.append(buffer, static_cast<std::size_t>(n));
        }
    }

    // The exit status (the code of a normal exit, or 1000 + a signal), -1 when it did not end
    // within the limit.
    int exitStatus(std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
                return *status_;
            }
            std::this_thread::sleep_for(5ms);
        }
        return -1;
    }

    const std::string& output() const { return seen_; }

    // The debugger's child processes (its debuggee).
    std::vector<pid_t> children() const {
        std::ifstream list("/proc/" + std::to_string(pid_) + "/task/" + std::to_string(pid_) +
                           "/children");
        std::vector<pid_t> pids;
        for (pid_t child = 0; list >> child;) pids.push_back(child);
        return pids;
    }

private:
    pid_t pid_ = -1;
    int commands_ = -1;
    int output_ = -1;
    std::string seen_;
    std::size_t searchFrom_ = 0;
    std::optional<int> status_;
};

// True once the process is gone (a zombie counts: it no longer runs).
bool gone(pid_t pid) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text;
        if (!std::getline(stat, text)) return true;
        const std::size_t close = text.rfind(')');
        if (close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z')
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

class OrldbgSignals : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "orldbg-signals-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        temporary_ = pattern;
    }
    void TearDown() override { fs::remove_all(temporary_); }

    bool temporaryIsEmpty() const { return fs::is_empty(temporary_); }

    static std::string program(const char* name) {
        return std::string(ORLDBG_TEST_PROGRAMS) + "/" + name + ".tvx";
    }

    fs::path temporary_;
};

TEST_F(OrldbgSignals, TermHupOrAnInterruptWithNothingRunningEndTheDebuggerAndRemoveTheBuild) {
    struct Case {
        int signal;
        bool running;  // sent while `run` waits for the program, else between commands
    };
    const Case cases[] = {{SIGTERM, true}, {SIGHUP, true}, {SIGTERM, false}, {SIGINT, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(::strsignal(c.signal)) + (c.running ? " running" : " idle"));
        BatchDebugger debugger(program("endless"), temporary_);
        ASSERT_TRUE(debugger.started());
        ASSERT_TRUE(debugger.waitFor("Loaded endless.tvx")) << debugger.output();
        EXPECT_FALSE(temporaryIsEmpty()) << "the build is made in TMPDIR";
        if (c.running) {
            debugger.send("run\n");
            ASSERT_TRUE(debugger.waitFor("(orldbg) run\n")) << debugger.output();
            std::this_thread::sleep_for(200ms);  // in the endless loop
        }
        const std::vector<pid_t> debuggee = debugger.children();
        EXPECT_EQ(debuggee.size(), 1u);
        const auto sent = std::chrono::steady_clock::now();
        ASSERT_EQ(::kill(debugger.pid(), c.signal), 0);
        EXPECT_EQ(debugger.exitStatus(10s), 128 + c.signal) << debugger.output();
        EXPECT_LT(std::chrono::steady_clock::now() - sent, 3s) << "promptly";
        EXPECT_TRUE(temporaryIsEmpty()) << "the temporary build is gone";
        for (const pid_t child : debuggee) EXPECT_TRUE(gone(child)) << "the debuggee is killed";
    }
}

TEST_F(OrldbgSignals, AnInterruptDuringARunStopsTheProgramAndTheCommandsGoOn) {
    BatchDebugger debugger(program("endless"), temporary_);
    ASSERT_TRUE(debugger.started());
    debugger.send("run\n");
    ASSERT_TRUE(debugger.waitFor("(orldbg) run\n")) << debugger.output();
    std::this_thread::sleep_for(300ms);
    ASSERT_EQ(::kill(debugger.pid(), SIGINT), 0);
    EXPECT_TRUE(debugger.waitFor("Stopped by request: MAIN at endless.tvx:")) << debugger.output();
    debugger.send("print nTurns > 0\nquit\n");
    EXPECT_TRUE(debugger.waitFor("nTurns > 0 = .T.")) << debugger.output();
    EXPECT_EQ(debugger.exitStatus(10s), 0) << debugger.output();
    EXPECT_TRUE(temporaryIsEmpty());
}

}  // namespace
