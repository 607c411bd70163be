// Who is on the other end of a loopback TCP connection: the server takes clients of its own user
// only, so that another user of the machine cannot drive the debugger (and start programs) as
// this one.
#pragma once

#include <sys/types.h>

#include <optional>

namespace orldbg::dap {

// The kernel's row for the peer's end of a connected loopback socket (IPv4 or IPv6).
struct PeerSocket {
    int state = 0;            // the TCP state as the kernel numbers it (1: established)
    uid_t uid = 0;            // the user that made the socket
    unsigned long inode = 0;  // 0 once no process holds the socket any more
};

// The peer's row, from /proc/net/tcp or /proc/net/tcp6; nullopt when neither lists it.
std::optional<PeerSocket> loopbackPeerSocket(int connectedFd);

// True only when the peer's socket is established, still held by a process (a live inode) and
// made by `user`; anything that cannot be told is refused.
bool servesPeer(int connectedFd, uid_t user);

}  // namespace orldbg::dap
