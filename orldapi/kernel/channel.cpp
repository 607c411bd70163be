// Socket pair, framed writes and polled reads of the kernel's channel.
#include "orldapi/kernel/channel.h"

#include <poll.h>
#include <sched.h>
#include <sys/socket.h>

#include <cerrno>

namespace orl::kernel {
namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left until the deadline for poll: -1 without one, never negative otherwise.
int pollTimeout(const std::optional<Clock::time_point>& deadline) {
    if (!deadline) return -1;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
    // Rounded up, so that a wait does not end a fraction of a millisecond early.
    return left <= 0 ? 0 : static_cast<int>(left) + 1;
}

}  // namespace

std::optional<SocketPair> makeSocketPair() {
    int ends[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return std::nullopt;
    return SocketPair{UniqueFd(ends[0]), UniqueFd(ends[1])};
}

bool Channel::send(const Value& message) {
    const std::optional<std::string> frame = encodeFrame(message);
    if (!frame) return false;
    const std::lock_guard<std::mutex> lock(sendMutex_);
    if (failed_) return false;
    std::size_t sent = 0;
    while (sent < frame->size()) {
        const ssize_t n =
            ::send(socket_.get(), frame->data() + sent, frame->size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failed_ = true;
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    framesSent_.fetch_add(1, std::memory_order_relaxed);
    bytesSent_.fetch_add(sent, std::memory_order_relaxed);
    return true;
}

Received Channel::receive(std::optional<std::chrono::milliseconds> timeout,
                          std::chrono::microseconds spin) {
    std::optional<Clock::time_point> deadline;
    if (timeout) deadline = Clock::now() + *timeout;
    const Clock::time_point spinEnd = Clock::now() + spin;
    char buffer[64 * 1024];
    for (;;) {
        if (std::optional<Value> message = decoder_.next()) {
            framesReceived_.fetch_add(1, std::memory_order_relaxed);
            return {ReceiveStatus::Message, std::move(*message)};
        }
        // Shut down here (a kill or unload): the stream ended, as it does when the agent closes
        // it; any other failure left the channel broken.
        if (!decoder_.broken() && shutDown_) return {ReceiveStatus::Closed, {}};
        if (decoder_.broken() || failed_) {
            failed_ = true;
            return {ReceiveStatus::Broken, {}};
        }
        // While the spin lasts the read only looks, so that this thread is still running
        // when a quick answer comes instead of being woken for it.
        const bool spinning = spin.count() > 0 && Clock::now() < spinEnd;
        if (deadline && !spinning) {
            // Checked before every read, so that a peer writing without end cannot hold a
            // limited wait past its deadline.
            if (Clock::now() >= *deadline) return {ReceiveStatus::Timeout, {}};
            pollfd entry{socket_.get(), POLLIN, 0};
            const int ready = ::poll(&entry, 1, pollTimeout(deadline));
            if (ready < 0 && errno == EINTR) continue;
            if (ready < 0) {
                failed_ = true;
                return {ReceiveStatus::Broken, {}};
            }
            if (ready == 0) continue;
        }
        // Without a deadline the read itself waits (the socket blocks): one system call per
        // answer instead of a poll and a read. A shutdown from another thread ends the wait.
        const ssize_t n = ::recv(socket_.get(), buffer, sizeof buffer, spinning ? MSG_DONTWAIT : 0);
        if (n < 0 && spinning && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Nothing yet: the processor goes to whatever else may run on it (the debuggee's
            // threads, say) before the next look. A tight loop of reads instead slows the
            // answer down where threads share processors.
            ::sched_yield();
            continue;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        // A peer that ended with our request unread resets the connection: that is its close.
        if (n < 0 && errno != ECONNRESET) {
            failed_ = true;
            return {ReceiveStatus::Broken, {}};
        }
        if (n <= 0) {
            // The end of the stream inside a frame cuts it; between frames it is a close.
            const bool cut = decoder_.midFrame();
            failed_ = true;
            return {cut ? ReceiveStatus::Broken : ReceiveStatus::Closed, {}};
        }
        bytesReceived_.fetch_add(static_cast<std::uint64_t>(n), std::memory_order_relaxed);
        decoder_.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
    }
}

ChannelTraffic Channel::traffic() const {
    ChannelTraffic counted;
    counted.framesSent = framesSent_.load(std::memory_order_relaxed);
    counted.bytesSent = bytesSent_.load(std::memory_order_relaxed);
    counted.framesReceived = framesReceived_.load(std::memory_order_relaxed);
    counted.bytesReceived = bytesReceived_.load(std::memory_order_relaxed);
    return counted;
}

void Channel::shutdown() {
    shutDown_ = true;
    failed_ = true;
    ::shutdown(socket_.get(), SHUT_RDWR);
}

}  // namespace orl::kernel
