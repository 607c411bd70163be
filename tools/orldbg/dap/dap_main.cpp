// `orldbg --dap [--port N]`: serves the Debug Adapter Protocol on standard input and output,
// or, with --port, to one client that connects to 127.0.0.1:N (or [::1]:N).
#include "tools/orldbg/dap/dap_main.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "tools/orldbg/dap/framing.h"
#include "tools/orldbg/dap/peer_check.h"
#include "tools/orldbg/dap/server.h"

namespace orldbg::dap {
namespace {

// Written to by the signal handlers; the reader sees it readable and stops reading.
int wakeWriteFd = -1;
int wakeReadFd = -1;

// Lock-free, so safe in a handler; atomic, because the handler runs on the request thread too
// (the signal path wakes it with the same signal) while the reading thread reads it.
std::atomic<int> signalled{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void onTerminatingSignal(int signal) {
    signalled.store(signal);
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeWriteFd, &byte, 1);
}

// SIGTERM, SIGINT and SIGHUP end the server, with status 0 as the end of its input does: a
// server waiting for its client stops waiting; in a session the debuggee is killed at once
// (whatever it was doing), requests not yet handled are dropped and the temporary build is
// removed.
void catchTerminatingSignals() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    wakeReadFd = fds[0];
    wakeWriteFd = fds[1];
    struct sigaction action {};
    action.sa_handler = onTerminatingSignal;
    // No SA_RESTART: the signal wakes a write the request thread waits in (serve).
    action.sa_flags = 0;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

// True when no one reads the protocol stream any more: the read end of the pipe is closed (an
// editor that ended or crashed), or the socket is hung up.
bool clientGone(int outFd) {
    pollfd watched{outFd, POLLOUT, 0};
    return ::poll(&watched, 1, 0) == 1 && (watched.revents & (POLLERR | POLLHUP)) != 0;
}

// Reads requests until the client disconnects or the stream ends.
int serve(int inFd, int outFd) {
    FrameWriter out(outFd);
    Server server(out);
    FrameReader in(inFd, wakeReadFd);
    std::string body;
    for (;;) {
        const FrameReader::Result result = in.next(body);
        if (result == FrameReader::Result::End) break;
        if (result == FrameReader::Result::BadHeader) {
            server.badHeader();
            continue;
        }
        if (!server.submit(body)) break;
    }
    // After a disconnect or the end of the stream the requests read are still answered; a
    // signal ends the program at once, and so does a client that is gone (nobody would read
    // the answers, and an evaluation under way may take as long as it likes). A client that
    // reads nothing more (an editor that hangs) must not hold a signal's end in a write of an
    // answer for ever: from now on the writes do not wait, and the one under way is woken by
    // the signal (its handler does not restart calls).
    if (signalled != 0) {
        const int flags = ::fcntl(outFd, F_GETFL);
        if (flags >= 0) ::fcntl(outFd, F_SETFL, flags | O_NONBLOCK);
    }
    const bool now = signalled != 0 || clientGone(outFd);
    server.finish(now, signalled != 0 ? SIGTERM : 0);
    return 0;
}

// A socket listening on `address` (127.0.0.1 or ::1) at `port`; -1 when that fails.
int listenOn(const sockaddr* address, socklen_t length) {
    const int listener = ::socket(address->sa_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) return -1;
    const int yes = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (address->sa_family == AF_INET6)
        ::setsockopt(listener, IPPROTO_IPV6, IPV6_V6ONLY, &yes, sizeof yes);
    if (::bind(listener, address, length) != 0 || ::listen(listener, 1) != 0) {
        const int error = errno;
        ::close(listener);
        errno = error;
        return -1;
    }
    return listener;
}

// What waiting for a client came to.
constexpr int kNoListener = -1;
constexpr int kSignalled = -2;

// Listens on the loopback addresses, 127.0.0.1 and (where the machine has it) ::1 at the same
// port, so that a client that reaches "localhost" by either family gets here; takes one client
// of this user. kSignalled when a terminating signal came first.
int acceptOne(int port) {
    sockaddr_in v4{};
    v4.sin_family = AF_INET;
    v4.sin_port = htons(static_cast<std::uint16_t>(port));
    v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::vector<int> listeners;
    const int first = listenOn(reinterpret_cast<sockaddr*>(&v4), sizeof v4);
    if (first < 0) return kNoListener;
    listeners.push_back(first);
    // Port 0 lets the system choose; the line names the port either way, for a client to read.
    socklen_t length = sizeof v4;
    if (::getsockname(first, reinterpret_cast<sockaddr*>(&v4), &length) == 0)
        port = ntohs(v4.sin_port);
    sockaddr_in6 v6{};
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(static_cast<std::uint16_t>(port));
    v6.sin6_addr = in6addr_loopback;
    // Without IPv6 (or with the port taken there) IPv4 alone serves.
    const int second = listenOn(reinterpret_cast<sockaddr*>(&v6), sizeof v6);
    if (second >= 0) listeners.push_back(second);
    if (second >= 0)
        std::fprintf(stderr, "orldbg: listening on 127.0.0.1:%d and [::1]:%d\n", port, port);
    else
        std::fprintf(stderr, "orldbg: listening on 127.0.0.1:%d\n", port);
    const auto closeAll = [&listeners] {
        for (const int listener : listeners) ::close(listener);
    };
    // Any local user can connect to a loopback port; only this user's clients are served (a
    // client drives the debugger, which starts programs). Others are turned away and the server
    // waits for the next.
    for (;;) {
        std::vector<pollfd> watched;
        for (const int listener : listeners) watched.push_back({listener, POLLIN, 0});
        if (wakeReadFd >= 0) watched.push_back({wakeReadFd, POLLIN, 0});
        if (::poll(watched.data(), watched.size(), -1) < 0) {
            if (errno == EINTR) continue;
            closeAll();
            return kNoListener;
        }
        if (wakeReadFd >= 0 && (watched.back().revents & POLLIN)) {
            closeAll();
            return kSignalled;
        }
        for (std::size_t i = 0; i < listeners.size(); ++i) {
            if (!(watched[i].revents & POLLIN)) continue;
            const int client = ::accept4(listeners[i], nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) {
                if (errno == EINTR || errno == ECONNABORTED || errno == EAGAIN) continue;
                closeAll();
                return kNoListener;
            }
            if (servesPeer(client, ::geteuid())) {
                closeAll();
                return client;
            }
            std::fputs("orldbg: refused a client of another user (or one already gone)\n", stderr);
            ::close(client);
        }
    }
}

}  // namespace

int runDap(int argc, char** argv) {
    int port = -1;  // -1: standard input and output
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) break;
        if (std::strcmp(argv[i], "--port") == 0) {
            char* end = nullptr;
            const long value = i + 1 < argc ? std::strtol(argv[i + 1], &end, 10) : -1;
            // Digits only: strtol alone would take "" as 0 and skip leading blanks.
            if (i + 1 >= argc || !std::isdigit(static_cast<unsigned char>(argv[i + 1][0])) ||
                *end != '\0' || value > 65535) {
                std::fputs("orldbg: --port needs a port number (0-65535; 0: any free one)\n",
                           stderr);
                return 2;
            }
            port = static_cast<int>(value);
            ++i;
        }
    }
    // A client that goes away must end the server through a failed write, not a signal.
    std::signal(SIGPIPE, SIG_IGN);
    catchTerminatingSignals();
    if (port >= 0) {
        const int client = acceptOne(port);
        // A signal while waiting ends the server as it ends a session: cleanly.
        if (client == kSignalled) return 0;
        if (client < 0) {
            std::fprintf(stderr, "orldbg: cannot listen on 127.0.0.1:%d: %s\n", port,
                         std::strerror(errno));
            return 1;
        }
        const int status = serve(client, client);
        ::close(client);
        return status;
    }
    // The protocol keeps the real standard output; anything else that writes there (the
    // library, the build) lands on standard error instead of in the middle of a frame.
    const int protocolOut = ::dup(STDOUT_FILENO);
    if (protocolOut < 0) return 1;
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    const int status = serve(STDIN_FILENO, protocolOut);
    ::close(protocolOut);
    return status;
}

}  // namespace orldbg::dap
