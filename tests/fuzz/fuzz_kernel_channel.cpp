// Fuzz target: the bytes a debug agent might write on the kernel's channel. The input is fed
// to the frame decoder in pieces whose sizes the input's first byte chooses, and written as
// it is into a real socket pair for the channel's own reads. Every message that comes out is
// an array that reads back the same once framed again; once the stream broke, nothing more
// comes out; the channel always ends as closed or broken, never hangs or crashes.
#include <sys/socket.h>

#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "orldapi/core/frame_codec.h"
#include "orldapi/core/value_text.h"
#include "orldapi/kernel/channel.h"
#include "orldapi/kernel/protocol.h"

namespace {

using namespace orl;
using namespace orl::fuzz;
using namespace orl::kernel;

void checkMessage(const Value& message) {
    FUZZ_CHECK(message.isArray(), show(message));
    // The readers of the protocol take any message without harm.
    (void)readHello(message);
    (void)readStopReason(message.at(3));
    (void)isAnswerShape(message);
    const std::optional<std::string> again = encodeFrame(message);
    if (!again) return;
    FrameDecoder decoder;
    FUZZ_CHECK(decoder.feed(*again), show(message));
    const std::optional<Value> reread = decoder.next();
    FUZZ_CHECK(reread && sameValue(*reread, message),
               show(message) + " read back as " + (reread ? show(*reread) : "nothing"));
}

void decodeInPieces(std::string_view bytes) {
    if (bytes.empty()) return;
    const std::size_t piece = 1 + static_cast<unsigned char>(bytes.front()) % 64;
    bytes.remove_prefix(1);
    FrameDecoder decoder;
    bool broken = false;
    while (!bytes.empty()) {
        const std::string_view next = bytes.substr(0, piece);
        bytes.remove_prefix(next.size());
        const bool accepted = decoder.feed(next);
        FUZZ_CHECK(!(broken && accepted), "bytes accepted after the stream broke");
        while (const std::optional<Value> message = decoder.next()) {
            FUZZ_CHECK(!broken, "a message after the stream broke");
            checkMessage(*message);
        }
        broken = decoder.broken();
    }
}

// Reads the bytes as the kernel does: with a deadline (the hello), or without one and with the
// first microseconds of the wait spent looking (every answer).
void receiveThroughChannel(std::string_view bytes, bool withDeadline) {
    // Within one socket buffer, so that the whole input is written before anything is read.
    if (bytes.size() > 32 * 1024) return;
    std::optional<SocketPair> pair = makeSocketPair();
    if (!pair) return;
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n =
            ::send(pair->agentEnd.get(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
    pair->agentEnd.reset();  // the agent's end closes: every read ends
    Channel channel(std::move(pair->kernelEnd));
    for (;;) {
        const Received received =
            withDeadline ? channel.receive(std::chrono::milliseconds(1000))
                         : channel.receive(std::nullopt, std::chrono::microseconds(50));
        if (received.status != ReceiveStatus::Message) {
            FUZZ_CHECK(received.status != ReceiveStatus::Timeout,
                       "a read waited on a closed channel");
            FUZZ_CHECK(!channel.usable(), "the channel ended but is still usable");
            return;
        }
        checkMessage(received.message);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    decodeInPieces(bytes);
    receiveThroughChannel(bytes, true);
    receiveThroughChannel(bytes, false);
    return 0;
}
