// The wire format of the Debug Adapter Protocol: each message is a block of header lines
// ("Content-Length: N"), an empty line, then N bytes of JSON.
#pragma once

#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace orldbg::dap {

using Json = nlohmann::json;

// Reads frames from a file descriptor (standard input or a connected socket).
class FrameReader {
public:
    // `wakeFd` (or -1): a descriptor that, once readable, ends the reading as the end of the
    // stream does (the signal handlers write to it, so that a terminated server cleans up).
    explicit FrameReader(int fd, int wakeFd = -1) : fd_(fd), wakeFd_(wakeFd) {}

    enum class Result {
        Message,    // `body` holds one frame's bytes
        BadHeader,  // a header block without a usable Content-Length; it was skipped
        End,        // the stream ended (or broke), also in the middle of a frame
    };
    Result next(std::string& body);

private:
    // Ensures at least `count` bytes are buffered; false when the stream ended first.
    bool fill(std::size_t count);
    const int fd_;
    const int wakeFd_;
    std::string buffer_;
    std::size_t start_ = 0;  // the first unread byte of buffer_
};

// Writes frames to a file descriptor. Every message gets the next sequence number; writes
// from several threads (the request loop, the run worker, the kernel's output thread) are
// serialised so that frames never interleave.
class FrameWriter {
public:
    explicit FrameWriter(int fd) : fd_(fd) {}
    // Sets "seq" and writes the message; false once the stream is broken.
    bool send(Json message);

private:
    bool writeAll(std::string_view bytes);
    const int fd_;
    std::mutex mutex_;
    long long nextSeq_ = 1;
    bool broken_ = false;
};

}  // namespace orldbg::dap
