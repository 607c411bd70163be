// Content-Length framing over plain file descriptors.
#include "tools/orldbg/dap/framing.h"

#include <poll.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>

namespace orldbg::dap {
namespace {

constexpr std::string_view kHeaderEnd = "\r\n\r\n";
constexpr std::string_view kLengthName = "content-length:";
// A frame larger than this is taken as a broken stream rather than buffered.
constexpr std::size_t kMaxFrame = 256u * 1024u * 1024u;

std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The Content-Length of a header block; -1 when there is none or it is no number. The last
// such header counts, so that bytes left over from a frame whose length was too short
// (they come before the next frame's header) do not hide the next frame.
long long contentLength(std::string_view header) {
    const std::string text = lowered(header);
    const std::size_t at = text.rfind(kLengthName);
    if (at == std::string::npos) return -1;
    std::size_t pos = at + kLengthName.size();
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
    long long value = 0;
    std::size_t digits = 0;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
        value = value * 10 + (text[pos] - '0');
        if (value > static_cast<long long>(kMaxFrame)) return -1;
        ++pos;
        ++digits;
    }
    if (digits == 0) return -1;
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
    if (pos < text.size() && text[pos] != '\r' && text[pos] != '\n') return -1;
    return value;
}

}  // namespace

bool FrameReader::fill(std::size_t count) {
    if (start_ > 0 && start_ == buffer_.size()) {
        buffer_.clear();
        start_ = 0;
    }
    char chunk[65536];
    while (buffer_.size() - start_ < count) {
        pollfd watched[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        const int ready = ::poll(watched, wakeFd_ >= 0 ? 2 : 1, -1);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0 || (wakeFd_ >= 0 && (watched[1].revents & POLLIN))) return false;
        const ssize_t n = ::read(fd_, chunk, sizeof chunk);
        if (n > 0) {
            buffer_.append(chunk, static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return false;
        }
    }
    return true;
}

FrameReader::Result FrameReader::next(std::string& body) {
    // The header block: everything up to the first empty line.
    std::size_t end = std::string::npos;
    for (;;) {
        end = buffer_.find(kHeaderEnd, start_);
        if (end != std::string::npos) break;
        if (buffer_.size() - start_ > kMaxFrame) return Result::End;
        if (!fill(buffer_.size() - start_ + 1)) return Result::End;
    }
    const long long length = contentLength(std::string_view(buffer_).substr(start_, end - start_));
    start_ = end + kHeaderEnd.size();
    if (length < 0) return Result::BadHeader;
    const auto size = static_cast<std::size_t>(length);
    if (!fill(size)) return Result::End;
    body.assign(buffer_, start_, size);
    start_ += size;
    if (start_ > 65536) {
        buffer_.erase(0, start_);
        start_ = 0;
    }
    return Result::Message;
}

bool FrameWriter::writeAll(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return false;
        }
    }
    return true;
}

bool FrameWriter::send(Json message) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (broken_) return false;
    message["seq"] = nextSeq_++;
    // Invalid UTF-8 from the debuggee becomes U+FFFD instead of an exception.
    const std::string body = message.dump(-1, ' ', false, Json::error_handler_t::replace);
    const std::string frame = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    if (!writeAll(frame)) broken_ = true;
    return !broken_;
}

}  // namespace orldbg::dap
