// The handlers only write the signal's number into a pipe; a thread of its own does the work,
// which no signal handler may do (ask the kernel for a kill, remove files).
#include "tools/orldbg/ending_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "tools/orldbg/cli/debugger.h"
#include "tools/orldbg/debug_build.h"

namespace orldbg {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};
constexpr unsigned char kWatcherEnds = 0;

int signalPipe[2] = {-1, -1};
struct sigaction previous[sizeof kSignals / sizeof kSignals[0]];
// The terminal's settings as the debugger found them: the line editor and a running command
// change them, and an end by a signal must not leave the shell without echo or line editing.
termios terminalAtStart{};
bool haveTerminal = false;

void onSignal(int number) {
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

[[noreturn]] void endBySignal(cli::Debugger& debugger, int number) {
    // The program first, so that nothing runs the executable any more; then its build.
    debugger.killFromAnyThread();
    removeTemporaryBuilds();
    // Only in the foreground: a background process that sets the terminal is stopped.
    if (haveTerminal && ::tcgetpgrp(0) == ::getpgrp()) ::tcsetattr(0, TCSANOW, &terminalAtStart);
    std::cout.flush();
    std::fprintf(stderr, "orldbg: ended by signal %d (%s)\n", number, ::strsignal(number));
    std::fflush(stderr);
    std::_Exit(128 + number);
}

}  // namespace

EndingSignals::EndingSignals(cli::Debugger& debugger) : debugger_(debugger) {
    if (::pipe2(signalPipe, O_CLOEXEC) != 0) return;
    haveTerminal = ::isatty(0) && ::tcgetattr(0, &terminalAtStart) == 0;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &action, &previous[i]);
    thread_ = std::thread([this] { watch(); });
}

EndingSignals::~EndingSignals() {
    if (!thread_.joinable()) return;
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &previous[i], nullptr);
    const unsigned char byte = kWatcherEnds;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
    thread_.join();
    for (int& fd : signalPipe) {
        ::close(fd);
        fd = -1;
    }
}

void EndingSignals::watch() {
    for (;;) {
        unsigned char byte = 0;
        const ssize_t n = ::read(signalPipe[0], &byte, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || byte == kWatcherEnds) return;
        const int number = byte;
        if (number == SIGINT && debugger_.isRunning()) {
            debugger_.requestStop();
            continue;
        }
        endBySignal(debugger_, number);
    }
}

}  // namespace orldbg
