// The kernel's end of the channel to the debug agent: a stream socket of a socket pair that
// carries frames (frame_codec.h) both ways.
//
// Threads: send may be called from any thread at any time (a stop request is sent while
// another thread waits in receive); frames never interleave. receive is for one thread at a
// time. shutdown, from any thread, wakes a receive that waits and ends the channel.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>

#include "orldapi/core/frame_codec.h"
#include "orldapi/core/value.h"
#include "orldapi/kernel/unique_fd.h"

namespace orl::kernel {

enum class ReceiveStatus {
    Message,  // a message was read
    Timeout,  // none arrived in time; the channel is still good
    Closed,   // the other end closed the channel between frames
    Broken,   // a garbled or cut frame, or a failure of the socket: the channel is unusable
};

struct Received {
    ReceiveStatus status = ReceiveStatus::Broken;
    Value message;  // the array, for ReceiveStatus::Message
};

// What crossed a channel so far: frames and bytes (headers included) in each direction.
struct ChannelTraffic {
    std::uint64_t framesSent = 0;
    std::uint64_t bytesSent = 0;
    std::uint64_t framesReceived = 0;
    std::uint64_t bytesReceived = 0;
};

// Both ends of a new socket pair, close-on-exec; nullopt when the system refuses one.
struct SocketPair {
    UniqueFd kernelEnd;
    UniqueFd agentEnd;
};
std::optional<SocketPair> makeSocketPair();

class Channel {
public:
    explicit Channel(UniqueFd socket) : socket_(std::move(socket)) {}

    // Writes one message as one frame. False when the message cannot be framed (the channel
    // stays usable) or the write fails, which on a socket means the other end is gone (the
    // channel is then unusable). Never raises SIGPIPE.
    bool send(const Value& message);

    // Waits for the next message, at most `timeout` (no limit when none is given). The first
    // `spin` of the wait polls the socket on this thread before it sleeps.
    Received receive(std::optional<std::chrono::milliseconds> timeout = std::nullopt,
                     std::chrono::microseconds spin = std::chrono::microseconds(0));

    // Ends the channel in both directions; a receive waiting in another thread returns.
    void shutdown();

    bool usable() const { return !failed_; }

    // Counted as frames go and come; safe to read from any thread.
    ChannelTraffic traffic() const;

private:
    UniqueFd socket_;
    std::mutex sendMutex_;
    FrameDecoder decoder_;
    std::atomic<bool> failed_{false};
    std::atomic<bool> shutDown_{false};
    std::atomic<std::uint64_t> framesSent_{0};
    std::atomic<std::uint64_t> bytesSent_{0};
    std::atomic<std::uint64_t> framesReceived_{0};
    std::atomic<std::uint64_t> bytesReceived_{0};
};

}  // namespace orl::kernel
