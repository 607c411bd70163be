// Who is on the other end of a loopback TCP connection: the server takes clients of its own user
// only, so that another user of the machine cannot drive the debugger (and start programs) as
// this one.
#pragma once

#include <sys/types.h>

#include <optional>

namespace orldbg::dap {

// The user id that owns the peer's end of a connected loopback IPv4 socket, from the kernel's
// table of TCP sockets (/proc/net/tcp); nullopt when it cannot be told.
std::optional<uid_t> loopbackPeerUser(int connectedFd);

}  // namespace orldbg::dap
