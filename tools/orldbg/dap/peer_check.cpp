// The owner of a loopback connection's other end, read from /proc/net/tcp.
#include "tools/orldbg/dap/peer_check.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

namespace orldbg::dap {
namespace {

// "0100007F:1F90" (the address as the kernel stores it, the port in network order) → both.
bool parseEndpoint(const std::string& text, std::uint32_t& address, unsigned& port) {
    const std::size_t colon = text.find(':');
    if (colon != 8 || text.size() != 13) return false;
    try {
        address = static_cast<std::uint32_t>(std::stoul(text.substr(0, 8), nullptr, 16));
        port = static_cast<unsigned>(std::stoul(text.substr(9), nullptr, 16));
    } catch (...) {
        return false;
    }
    return true;
}

bool endpointOf(int fd, bool peer, sockaddr_in& endpoint) {
    socklen_t length = sizeof endpoint;
    auto* address = reinterpret_cast<sockaddr*>(&endpoint);
    const int got =
        peer ? ::getpeername(fd, address, &length) : ::getsockname(fd, address, &length);
    return got == 0 && endpoint.sin_family == AF_INET;
}

}  // namespace

std::optional<uid_t> loopbackPeerUser(int connectedFd) {
    sockaddr_in ours{};
    sockaddr_in theirs{};
    if (!endpointOf(connectedFd, false, ours) || !endpointOf(connectedFd, true, theirs))
        return std::nullopt;
    // The peer's socket is the line whose local end is the peer's address and whose remote end
    // is ours; its uid column names the user that made it.
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);  // the heading
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits;
        uid_t uid = 0;
        if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid))
            continue;
        std::uint32_t localAddress = 0, remoteAddress = 0;
        unsigned localPort = 0, remotePort = 0;
        if (!parseEndpoint(local, localAddress, localPort) ||
            !parseEndpoint(remote, remoteAddress, remotePort))
            continue;
        if (localAddress == theirs.sin_addr.s_addr && localPort == ntohs(theirs.sin_port) &&
            remoteAddress == ours.sin_addr.s_addr && remotePort == ntohs(ours.sin_port))
            return uid;
    }
    return std::nullopt;
}

}  // namespace orldbg::dap
