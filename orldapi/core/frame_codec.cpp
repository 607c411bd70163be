// The channel's framing: length header, value-text body, and the decoder's refusal of
// anything that is not a frame of an array.
#include "orldapi/core/frame_codec.h"

#include <unordered_set>

#include "orldapi/core/value_text.h"

namespace orl::kernel {
namespace {

std::uint32_t readLength(const char* header) {
    const auto byte = [header](int i) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(header[i]));
    };
    return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
}

// The body of an array's frame is its value text: it starts with "{" and ends with "}".
bool looksLikeArrayText(std::string_view body) {
    return body.size() >= 2 && body.front() == '{' && body.back() == '}';
}

// The bytes of the texts inside `value`, counted until they pass `limit`: a body holds at
// least those, so a message beyond the limit is refused before it is written out. Each array
// is counted once, so one that holds itself ends the walk; what lies deeper than the
// decoder reads is not counted.
std::size_t textBytes(const Value& value, std::size_t limit, std::unordered_set<const Array*>& seen,
                      int depth = 0) {
    if (value.isString()) return value.asString().size();
    if (!value.isArray() || depth > 256 || !seen.insert(value.asArray().get()).second) return 0;
    std::size_t total = 0;
    for (const Value& element : value.asArray()->items()) {
        total += textBytes(element, limit, seen, depth + 1);
        if (total > limit) break;
    }
    return total;
}

}  // namespace

ArrayTextLimits decodeLimits(std::size_t bodySize) {
    ArrayTextLimits limits;
    limits.maxElements = bodySize / 2 + 1024;
    limits.maxBytes = bodySize * kMaxDecodedPerBodyByte + kDecodedAllowance;
    return limits;
}

std::optional<std::string> encodeFrame(const Value& message) {
    if (!message.isArray()) return std::nullopt;
    std::unordered_set<const Array*> seen;
    if (textBytes(message, kMaxFrameBody, seen) > kMaxFrameBody) return std::nullopt;
    const std::string body = valueToText(message);
    if (body.empty() || body.size() > kMaxFrameBody) return std::nullopt;
    const auto length = static_cast<std::uint32_t>(body.size());
    std::string frame;
    frame.reserve(kFrameHeaderSize + body.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        frame += static_cast<char>((length >> shift) & 0xFFu);
    frame += body;
    return frame;
}

bool FrameDecoder::feed(std::string_view bytes) {
    if (broken_) return false;
    compact();
    buffer_.append(bytes.data(), bytes.size());
    // The header is checked as soon as it is complete, so an absurd length is refused before
    // more of its body is kept.
    if (buffer_.size() - start_ >= kFrameHeaderSize) {
        const std::uint32_t length = readLength(buffer_.data() + start_);
        if (length == 0 || length > kMaxFrameBody) breakStream();
    }
    return !broken_;
}

std::optional<Value> FrameDecoder::next() {
    if (broken_ || buffer_.size() - start_ < kFrameHeaderSize) return std::nullopt;
    const std::uint32_t length = readLength(buffer_.data() + start_);
    if (length == 0 || length > kMaxFrameBody) {
        breakStream();
        return std::nullopt;
    }
    if (buffer_.size() - start_ - kFrameHeaderSize < length) return std::nullopt;
    const std::string_view body(buffer_.data() + start_ + kFrameHeaderSize, length);
    std::optional<Value> message;
    if (looksLikeArrayText(body))
        message = textToArrayWithin(std::string(body), decodeLimits(body.size()));
    if (!message || !message->isArray()) {
        breakStream();
        return std::nullopt;
    }
    start_ += kFrameHeaderSize + length;
    return std::move(*message);
}

void FrameDecoder::breakStream() {
    broken_ = true;
    buffer_.clear();
    buffer_.shrink_to_fit();
    start_ = 0;
}

void FrameDecoder::compact() {
    // Consumed frames are dropped once they make up most of the buffer, so the buffer stays
    // near the size of one frame while the copies stay rare.
    if (start_ > 0 && start_ * 2 >= buffer_.size()) {
        buffer_.erase(0, start_);
        start_ = 0;
    }
}

}  // namespace orl::kernel
