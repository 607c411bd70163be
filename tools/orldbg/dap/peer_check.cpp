// The owner of a loopback connection's other end, read from /proc/net/tcp and /proc/net/tcp6.
#include "tools/orldbg/dap/peer_check.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace orldbg::dap {
namespace {

// An endpoint as IPv6 (an IPv4 address in its mapped form ::ffff:a.b.c.d), so that a peer of
// either family compares with the rows of either table.
struct Endpoint {
    std::array<unsigned char, 16> address{};
    unsigned port = 0;
    bool operator==(const Endpoint&) const = default;
};

Endpoint mapped(const in_addr& v4, unsigned port) {
    Endpoint endpoint;
    endpoint.address[10] = 0xff;
    endpoint.address[11] = 0xff;
    std::memcpy(endpoint.address.data() + 12, &v4, 4);
    endpoint.port = port;
    return endpoint;
}

bool endpointOf(int fd, bool peer, Endpoint& endpoint) {
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    auto* address = reinterpret_cast<sockaddr*>(&storage);
    if ((peer ? ::getpeername(fd, address, &length) : ::getsockname(fd, address, &length)) != 0)
        return false;
    if (storage.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(storage);
        endpoint = mapped(v4.sin_addr, ntohs(v4.sin_port));
        return true;
    }
    if (storage.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(storage);
        std::memcpy(endpoint.address.data(), &v6.sin6_addr, 16);
        endpoint.port = ntohs(v6.sin6_port);
        return true;
    }
    return false;
}

// "0100007F:1F90" (tcp) or 32 hex digits and the port (tcp6): the kernel prints the address as
// 32-bit words in the machine's byte order, so each word read back is stored as it is.
bool parseEndpoint(const std::string& text, bool v6, Endpoint& endpoint) {
    const std::size_t digits = v6 ? 32 : 8;
    if (text.size() != digits + 5 || text[digits] != ':') return false;
    std::array<unsigned char, 16> bytes{};
    try {
        for (std::size_t word = 0; word < digits / 8; ++word) {
            const auto value =
                static_cast<std::uint32_t>(std::stoul(text.substr(word * 8, 8), nullptr, 16));
            std::memcpy(bytes.data() + word * 4, &value, 4);
        }
        endpoint.port = static_cast<unsigned>(std::stoul(text.substr(digits + 1), nullptr, 16));
    } catch (...) {
        return false;
    }
    if (v6) {
        endpoint.address = bytes;
    } else {
        in_addr v4{};
        std::memcpy(&v4, bytes.data(), 4);
        endpoint = mapped(v4, endpoint.port);
    }
    return true;
}

// The row of `table` for the socket whose local end is `theirs` and whose remote end is
// `ours`; false when the table has none.
bool findRow(const char* table, bool v6, const Endpoint& theirs, const Endpoint& ours,
             PeerSocket& found) {
    std::ifstream rows(table);
    std::string line;
    std::getline(rows, line);  // the heading
    while (std::getline(rows, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, timeout;
        PeerSocket row;
        if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >>
              row.uid >> timeout >> row.inode))
            continue;
        Endpoint localEnd, remoteEnd;
        if (!parseEndpoint(local, v6, localEnd) || !parseEndpoint(remote, v6, remoteEnd) ||
            localEnd != theirs || remoteEnd != ours)
            continue;
        try {
            row.state = static_cast<int>(std::stoul(state, nullptr, 16));
        } catch (...) {
            continue;
        }
        found = row;
        return true;
    }
    return false;
}

}  // namespace

std::optional<PeerSocket> loopbackPeerSocket(int connectedFd) {
    Endpoint ours, theirs;
    if (!endpointOf(connectedFd, false, ours) || !endpointOf(connectedFd, true, theirs))
        return std::nullopt;
    // The peer's socket is the row whose local end is the peer's address and whose remote end
    // is ours. An IPv6 socket (also one that reached an IPv4 address through its mapped form)
    // is listed in tcp6, whatever family this end has.
    PeerSocket found;
    if (findRow("/proc/net/tcp", false, theirs, ours, found) ||
        findRow("/proc/net/tcp6", true, theirs, ours, found))
        return found;
    return std::nullopt;
}

bool servesPeer(int connectedFd, uid_t user) {
    constexpr int kEstablished = 1;
    const std::optional<PeerSocket> peer = loopbackPeerSocket(connectedFd);
    // A socket its owner has closed (it lingers in a closing state, its inode 0) is listed with
    // user 0: its owner cannot be told, so it is refused like a stranger.
    return peer && peer->state == kEstablished && peer->inode != 0 && peer->uid == user;
}

}  // namespace orldbg::dap
