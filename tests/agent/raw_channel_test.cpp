// The agent spoken to directly over a socket pair, as another kernel would: its hello, and
// requests no library call makes (missing or mistyped arguments, unknown functions, handles it
// never gave): each gets an answer with its own sequence, and the agent keeps serving.
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>

#include "agent_fixture.h"
#include "orldapi/core/frame_codec.h"

extern char** environ;

namespace orl::test {
namespace {

// Starts a program with one end of a socket pair and plays the kernel's side by hand. A test calls
// start, takes the hello with receive, then trades frames. Whoever closes the channel or reaps the
// process must set the member to -1, because the destructor acts on what is left.
class RawChannel : public AgentTest {
protected:
    // The ASSERT_ checks only leave this helper, not the test that called it.
    void start(const std::string& name) {
        int ends[2];
        // Close-on-exec keeps both ends from leaking into the program; it gets its end only
        // through the duplicate on descriptor 3, which stays open across the exec.
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        channel = ends[0];
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], 3);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        // This one variable is the program's whole environment, and its number must match the
        // descriptor duplicated above. The array needs the closing null pointer.
        std::vector<std::string> env = {"TERVIX_DEBUG_FD=3"};
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string exe = build(name);
        char* argv[] = {exe.data(), nullptr};
        ASSERT_EQ(::posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(ends[1]);
    }
    // Ends the program if the test left it running, as after a failed check, and waits for it so
    // that no zombie remains. A pid of -1 must never reach kill, where it would address every
    // process the user may signal.
    ~RawChannel() override {
        if (channel >= 0) ::close(channel);
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }

    // A short write counts as a failure instead of being continued.
    void send(const Value& message) {
        const std::optional<std::string> frame = kernel::encodeFrame(message);
        ASSERT_TRUE(frame);
        ASSERT_EQ(::write(channel, frame->data(), frame->size()),
                  static_cast<ssize_t>(frame->size()));
    }
    // Waits without a time limit for the next message. The decoder is asked before the socket,
    // since one read may bring several frames, and a frame may need several reads. An end of the
    // channel or a read error gives an empty Value, which is why callers check isArray.
    Value receive() {
        for (;;) {
            if (std::optional<Value> message = decoder.next()) return *message;
            char buffer[4096];
            const ssize_t n = ::read(channel, buffer, sizeof buffer);
            if (n <= 0) return Value();
            decoder.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
        }
    }

    int channel = -1;
    pid_t pid = -1;
    kernel::FrameDecoder decoder;
};

// Only the shape and the sequence of each answer are checked, not its content. The numbers far
// beyond any integer range try the conversion of arguments.
TEST_F(RawChannel, OddRequestsAreAnsweredAndTheAgentServesOn) {
    start("basics");
    EXPECT_EQ(valueToText(receive()), "{0, \"HELLO\", 1, .T.}");
    const Value odd[] = {
        Value::array({1, "_DBGNOSUCHFUNCTION"}),
        Value::array({2, 42, "text"}),
        Value::array({3, "_DBGSETUSERBREAKPOINT"}),
        Value::array({4, "_DBGSETUSERBREAKPOINT", 1, 7, "x"}),
        Value::array({5, "_DBGSETUSERBREAKPOINT", 1, source("basics"), -1e300}),
        Value::array({6, "_DBGGETMEMBER", 1e300, 1}),
        Value::array({7, "_DBGGETMEMBER", "\\$HANDLEFFFFFFFF", 1}),
        Value::array({8, "_DBGGETELEMENTS", 1, Value::array({1, 2}), -5, 1e18}),
        Value::array({9, "_DBGREFRESHVARLIST", 1, Value::array({Value::array({1})}), 16385}),
        Value::array({10, "_DBGREFRESHVARLIST", 1, "records", "type"}),
        Value::array({11, "_DBGEXECUTEMACRO", Value::array()}),
        Value::array({12, "_DBGEXECUTEMACRO", "\\$HANDLE00000099 := 1"}),
        Value::array({13, "_DBGCONRELEASE", 17}),
        Value::array({14, "_DBGSETPROCEDURE", 1, Value(), Value(), Value()}),
        Value::array({15, "_DBGGETVARLIST", 1, Value::array(), "x"}),
        Value::array({16, "_DBGREADPRIVATEPUBLIC", 1, "", 1e300}),
    };
    for (const Value& request : odd) {
        SCOPED_TRACE(valueToText(request));
        send(request);
        const Value answer = receive();
        ASSERT_TRUE(answer.isArray());
        EXPECT_EQ(answer.at(1), request.at(1));
    }
    // A notification gets no answer; the next request is still served.
    send(Value::array({0, "_DBGSTOP", 1}));
    // Sequence 0 marks a notification. Had either one been answered, that answer would be received
    // in place of the one with sequence 20.
    send(Value::array({0, "SOMETHING ELSE"}));
    send(Value::array({20, "_DBGEXECUTEMACRO", "6 * 7"}));
    EXPECT_EQ(valueToText(receive()), "{20, \"N: 42\"}");
    // The answer to a go comes when the run is over and carries the reason, here the end of the
    // program.
    send(Value::array({21, "_DBGGO", 1}));
    EXPECT_EQ(valueToText(receive()), "{21, .T., {\"end\", \"\"}}");
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // The process is reaped and its number may be given to another one, so the destructor must not
    // kill it.
    pid = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// The three values are no number, a number with no channel set up on it, and nothing at all. In
// each case the program must run as usual and return its own exit code 7.
TEST_F(RawChannel, AVariableThatNamesNoChannelLeavesThePlainProgram) {
    for (const char* variable : {"TERVIX_DEBUG_FD=abc", "TERVIX_DEBUG_FD=77", "TERVIX_DEBUG_FD="}) {
        SCOPED_TRACE(variable);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        // A writable copy, because envp takes pointers to non-const characters.
        std::string env = variable;
        char* envp[] = {env.data(), nullptr};
        std::string exe = build("exitcode");
        char* argv[] = {exe.data(), nullptr};
        pid_t child = -1;
        ASSERT_EQ(::posix_spawn(&child, exe.c_str(), &actions, nullptr, argv, envp), 0);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << status;
    }
}

TEST_F(RawChannel, AClosedChannelEndsTheStoppedProgram) {
    start("endless");
    // The hello shows that the agent is up and waiting before the channel is closed.
    EXPECT_TRUE(receive().isArray());
    ::close(channel);
    // Keeps the destructor from closing the descriptor number a second time.
    channel = -1;
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    pid = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
}

TEST_F(RawChannel, AGarbledFrameEndsTheRunningProgram) {
    start("endless");
    EXPECT_TRUE(receive().isArray());
    // No answer is awaited: the endless program would not stop by itself to give one.
    send(Value::array({1, "_DBGGO", 1}));
    // The length is given by hand, as the text begins with zero bytes: four bytes holding 5, then
    // five letters that are no valid message.
    ASSERT_EQ(::write(channel, "\0\0\0\5hello", 9), 9);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    pid = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
}

}  // namespace
}  // namespace orl::test
