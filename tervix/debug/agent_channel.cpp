#include "tervix/debug/agent_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "orldapi/core/frame_codec.h"

namespace tvx::debug {

AgentChannel::AgentChannel(int fd, std::function<void()> onStop)
    : fd_(fd), onStop_(std::move(onStop)) {
    // Programs the debuggee starts must not inherit the channel.
    const int flags = ::fcntl(fd_, F_GETFD);
    if (flags >= 0) ::fcntl(fd_, F_SETFD, flags | FD_CLOEXEC);
}

void AgentChannel::startReader() {
    reader_ = std::thread([this] { readLoop(); });
    // The reader lives as long as the process: it ends only with the channel or the process.
    reader_.detach();
}

AgentChannel::Sent AgentChannel::send(const orl::Value& message) {
    const std::optional<std::string> frame = orl::kernel::encodeFrame(message);
    if (!frame) return Sent::TooLarge;
    const std::lock_guard<std::mutex> lock(writeMutex_);
    std::size_t sent = 0;
    while (sent < frame->size()) {
        const ssize_t n = ::send(fd_, frame->data() + sent, frame->size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ::shutdown(fd_, SHUT_RDWR);
            return Sent::Failed;
        }
        sent += static_cast<std::size_t>(n);
    }
    return Sent::Whole;
}

std::optional<orl::Value> AgentChannel::nextRequest() {
    // A stopped program is asked many things in a row (a typical stop makes some 30 requests):
    // looking for the next one for a moment before sleeping saves a thread wake-up on each,
    // which costs about as much as the request itself. At most 50 us of CPU after each answer.
    const auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
    while (std::chrono::steady_clock::now() < end) {
        const std::lock_guard<std::mutex> lock(queueMutex_);
        if (!requests_.empty() || lost_) break;
    }
    std::unique_lock<std::mutex> lock(queueMutex_);
    queueReady_.wait(lock, [this] { return !requests_.empty() || lost_; });
    if (requests_.empty()) return std::nullopt;
    orl::Value request = std::move(requests_.front());
    requests_.pop_front();
    return request;
}

bool AgentChannel::lost() const {
    const std::lock_guard<std::mutex> lock(queueMutex_);
    return lost_;
}

void AgentChannel::readLoop() {
    orl::kernel::FrameDecoder decoder;
    char buffer[65536];
    for (;;) {
        // While a stop waits to be served, it is told again every 50 ms: the runtime may
        // lower its attention flag (a collection does) before the program saw the stop.
        if (stopPending_ && busy_) {
            pollfd ready{fd_, POLLIN, 0};
            const int polled = ::poll(&ready, 1, 50);
            if (polled == 0) {
                if (stopPending_ && busy_) onStop_();
                continue;
            }
        }
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || !decoder.feed(std::string_view(buffer, static_cast<std::size_t>(n)))) break;
        while (std::optional<orl::Value> message = decoder.next()) {
            if (!message->at(1).isNumber()) continue;
            if (message->at(1).asNumber() == 0) {
                // A notification: only the stop is sent so; it needs no answer.
                if (message->at(2) == orl::Value("_DBGSTOP") && busy_) {
                    stopPending_ = true;
                    onStop_();
                }
                continue;
            }
            const std::string function = message->at(2).asString();
            if (function == "_DBGEXECUTEMACRO" || function == "_DBGGO" ||
                function == "_DBGSTEPOVER" || function == "_DBGSTEPINTO")
                busy_ = true;
            {
                const std::lock_guard<std::mutex> lock(queueMutex_);
                requests_.push_back(std::move(*message));
            }
            queueReady_.notify_one();
        }
        if (decoder.broken()) break;
    }
    {
        const std::lock_guard<std::mutex> lock(queueMutex_);
        lost_ = true;
    }
    queueReady_.notify_all();
    // The loss wakes a program that waits, so that it notices.
    busy_ = true;
    onStop_();
}

}  // namespace tvx::debug
