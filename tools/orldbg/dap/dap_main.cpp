// `orldbg --dap [--port N]`: serves the Debug Adapter Protocol on standard input and output,
// or, with --port, to one client that connects to 127.0.0.1:N.
#include "tools/orldbg/dap/dap_main.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "tools/orldbg/dap/framing.h"
#include "tools/orldbg/dap/peer_check.h"
#include "tools/orldbg/dap/server.h"

namespace orldbg::dap {
namespace {

// Written to by the signal handlers; the reader sees it readable and stops reading.
int wakeWriteFd = -1;
int wakeReadFd = -1;

extern "C" void onTerminatingSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeWriteFd, &byte, 1);
}

// SIGTERM, SIGINT and SIGHUP end the server as the end of its input does: the debuggee is
// ended and the temporary build removed.
void catchTerminatingSignals() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    wakeReadFd = fds[0];
    wakeWriteFd = fds[1];
    struct sigaction action {};
    action.sa_handler = onTerminatingSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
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
        if (!server.handle(body)) break;
    }
    server.streamEnded();
    return 0;
}

// Listens on 127.0.0.1 only, takes one client of this user; -1 when that fails.
int acceptOne(int port) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) return -1;
    const int yes = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 1) != 0) {
        ::close(listener);
        return -1;
    }
    // Port 0 lets the system choose; the line names the port either way, for a client to read.
    socklen_t length = sizeof address;
    if (::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    std::fprintf(stderr, "orldbg: listening on 127.0.0.1:%d\n", port);
    // Any local user can connect to a loopback port; only this user's clients are served (a
    // client drives the debugger, which starts programs). Others are turned away and the server
    // waits for the next.
    for (;;) {
        const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            ::close(listener);
            return -1;
        }
        const std::optional<uid_t> user = loopbackPeerUser(client);
        if (user && *user == ::geteuid()) {
            ::close(listener);
            return client;
        }
        std::fputs("orldbg: refused a client of another user\n", stderr);
        ::close(client);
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
