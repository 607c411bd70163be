// Sessions over the process kernel and the raw round trip the benchmarks compare it with.
#include "kernel_bench_support.h"

#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <vector>

namespace orl::bench {

std::string benchProgram(const std::string& name) {
    return std::string(KERNEL_BENCH_EXECUTABLES_DIR) + "/" + name + ".exe";
}

std::string benchSource(const std::string& name) {
    return std::string(KERNEL_BENCH_PROGRAMS_DIR) + "/" + name + ".tvx";
}

// The argument is a benchmark's own choice of options; the callback installed here swallows the
// debuggee's output so that printing it does not enter the timing.
DebuggedProgram::DebuggedProgram(ProcessKernel::Options options)
    : kernel(std::make_shared<ProcessKernel>(options)) {
    kernel->setOutputCallback([](int, std::string_view) {});
    setDebugKernel(kernel);
    session = DEBUGAPI().New();
}

DebuggedProgram::~DebuggedProgram() {
    // The session unloads its program while this kernel is still the installed one; only then does
    // the default kernel come back.
    session->unload();
    setDebugKernel(nullptr);
}

bool DebuggedProgram::load(const std::string& program, const Value& arguments) {
    return session->load(program, arguments);
}

ProcessKernel::Options optionsWithSpin(const benchmark::State& state) {
    ProcessKernel::Options options;
    // Reads the case's first argument, so a benchmark that calls this must be registered with at
    // least one Arg.
    options.answerSpin = std::chrono::microseconds(state.range(0));
    return options;
}

RawRoundTrip::RawRoundTrip(std::size_t requestBytes, std::size_t answerBytes)
    : request_(requestBytes, 'r'), answer_(answerBytes, '\0') {
    int ends[2];
    // Close-on-exec keeps both original descriptors out of the echo process, which gets just the
    // copy on descriptor 3. If it inherited ends[0], it would hold its own connection open and
    // never see the end of input. On failure pid_ stays -1, so started() is false.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return;
    socket_ = ends[0];
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, ends[1], 3);
    std::vector<std::string> argv{KERNEL_BENCH_ECHO, std::to_string(requestBytes),
                                  std::to_string(answerBytes)};
    // The pointers refer to the strings in argv, so argv must be complete before they are taken
    // and must outlive the spawn call. The list ends with a null pointer.
    std::vector<char*> pointers;
    for (std::string& argument : argv) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    char* noEnvironment[] = {nullptr};
    if (::posix_spawn(&pid_, KERNEL_BENCH_ECHO, &actions, nullptr, pointers.data(),
                      noEnvironment) != 0)
        pid_ = -1;
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
}

RawRoundTrip::~RawRoundTrip() {
    // Closing comes before waiting: the end of input is what makes the echo process leave its
    // loop, and waiting first would block for good. The wait also reaps the process, and is
    // repeated when a signal interrupts it.
    if (socket_ >= 0) ::close(socket_);
    if (pid_ > 0) {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

bool RawRoundTrip::once() {
    std::size_t sent = 0;
    // A stream socket may take part of the request, so the loop continues from what was sent.
    // MSG_NOSIGNAL turns a vanished peer into a false result instead of a SIGPIPE that would end
    // the benchmark.
    while (sent < request_.size()) {
        const ssize_t n =
            ::send(socket_, request_.data() + sent, request_.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    std::size_t got = 0;
    // The answer may arrive in pieces: for 64 bytes coming as 40 and 24, got goes 0, 40, 64.
    // Stopping early would leave bytes for the next trip to read as its own.
    while (got < answer_.size()) {
        const ssize_t n = ::recv(socket_, answer_.data() + got, answer_.size() - got, 0);
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace orl::bench
