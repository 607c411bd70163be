// Frames of the kernel's channel: a 4-byte length, most significant byte first, then that
// many bytes of body. The body is the value text (orldapi/core/value_text.h) of one array,
// "{...}", so that one serialiser writes every message the library and the agent exchange.
//
// A frame is garbled when its length is 0 or above kMaxFrameBody, when its body is not the
// text of an array, or when it decodes to more than decodeLimits allow. A garbled frame breaks the
// channel for good: the decoder never guesses where the next frame might start, and it never
// allocates more than one frame's worth of bytes, whatever the length field says. The process
// kernel (orldapi/kernel/) and the debug agent in the Tervix runtime (tervix/debug/) both frame
// with this code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "orldapi/core/value.h"
#include "orldapi/core/value_text.h"

namespace orl::kernel {

inline constexpr std::size_t kFrameHeaderSize = 4;
inline constexpr std::uint32_t kMaxFrameBody = 64u * 1024u * 1024u;

// What one frame may decode to, so that a peer's frame costs memory in proportion to its
// bytes: every element of a value text takes at least two bytes of it ("1, ", "{}" nested),
// and an estimate of the decoded memory (value_text.h, ArrayTextLimits) stays within a
// multiple of the body. A legitimate message stays far below: records and texts decode to
// 2 to 8 times their bytes, a flat list of small numbers to about 13 times, while a body of
// empty arrays ({{}, {}, ...}) or of bare commas would decode to 25 to 40 times its bytes.
// A frame beyond these limits is garbled.
inline constexpr std::size_t kMaxDecodedPerBodyByte = 16;
inline constexpr std::size_t kDecodedAllowance = 1024u * 1024u;
ArrayTextLimits decodeLimits(std::size_t bodySize);

// The frame carrying `message` (an array); nullopt when its body would exceed kMaxFrameBody
// or the message is no array.
std::optional<std::string> encodeFrame(const Value& message);

// Cuts a byte stream into messages. Feed it bytes as they arrive; take messages with next().
class FrameDecoder {
public:
    // Appends received bytes; false once the stream is broken (those bytes are dropped).
    bool feed(std::string_view bytes);
    // The next complete message (an array), or nullopt when no complete frame is buffered or
    // the stream is broken.
    std::optional<Value> next();
    bool broken() const { return broken_; }
    // True when bytes of an incomplete frame are buffered (an end of stream now cuts a frame).
    bool midFrame() const { return buffer_.size() > start_; }

private:
    void compact();
    void breakStream();

    std::string buffer_;
    std::size_t start_ = 0;  // first byte of the next frame in buffer_
    bool broken_ = false;
};

}  // namespace orl::kernel
