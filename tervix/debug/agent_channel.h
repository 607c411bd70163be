// The agent's end of the debugger channel: framed messages (orldapi/core/frame_codec.h) on
// one socket. A reader thread takes every frame as it arrives: the stop notification
// {0, "_DBGSTOP", h} goes to the stop callback at once (also while the program runs),
// requests wait in a queue for the program's thread, which takes them at a stop.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "orldapi/core/value.h"

namespace tvx::debug {

class AgentChannel {
public:
    // Takes the descriptor (close-on-exec is set here); onStop runs on the reader thread.
    AgentChannel(int fd, std::function<void()> onStop);
    AgentChannel(const AgentChannel&) = delete;
    AgentChannel& operator=(const AgentChannel&) = delete;

    void startReader();
    enum class Sent {
        Whole,     // the frame is written
        TooLarge,  // the message is beyond the frame limit: nothing written, the channel good
        Failed,    // the write failed: the channel is lost (the kernel is gone or cut off)
    };
    // Writes one message whole. A failed write shuts the socket down, so that the reader
    // notices the loss and the kernel sees the end of the stream (a frame cut short, if any,
    // breaks its reading) instead of waiting for the rest.
    Sent send(const orl::Value& message);
    // The next request; nullopt once the channel is closed or garbled and no request is left.
    std::optional<orl::Value> nextRequest();
    bool lost() const;
    // True from the reading of a run command or an evaluation until idle(): only then does a
    // stop notification reach the stop callback. A stop that comes while the program stands
    // (one sent during an evaluation that arrives after its answer, say) does nothing.
    bool busy() const { return busy_; }
    void idle() {
        busy_ = false;
        stopPending_ = false;
    }

private:
    void readLoop();

    int fd_;
    std::function<void()> onStop_;
    std::mutex writeMutex_;
    mutable std::mutex queueMutex_;
    std::condition_variable queueReady_;
    std::deque<orl::Value> requests_;
    bool lost_ = false;
    std::atomic<bool> busy_{false};
    std::atomic<bool> stopPending_{false};  // a stop came during this run or evaluation
    std::thread reader_;
};

}  // namespace tvx::debug
