// The channel's frames: every value a message carries reads back the same through the
// value-text body, and a stream that is not frames of arrays is refused, never guessed at.
#include "orldapi/core/frame_codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "orldapi/core/value_text.h"
#include "value_printer.h"

namespace orl::kernel {
namespace {

// Equal values, arrays element by element; NaN equals NaN (a number that crossed intact).
bool sameContent(const Value& a, const Value& b) {
    // Lengths are compared first, so the loop can index both arrays; elements count from 1.
    if (a.isArray() && b.isArray()) {
        if (a.len() != b.len()) return false;
        for (std::size_t i = 1; i <= a.len(); ++i)
            if (!sameContent(a.at(i), b.at(i))) return false;
        return true;
    }
    if (a.isNumber() && b.isNumber() && std::isnan(a.asNumber())) return std::isnan(b.asNumber());
    // 0.0 == -0.0 holds, so a lost minus sign would go unnoticed without comparing the sign bits
    // too.
    if (a.isNumber() && b.isNumber())
        return std::signbit(a.asNumber()) == std::signbit(b.asNumber()) && a == b;
    return a == b;
}

// Includes the zero byte, which std::string carries like any other.
std::string everyByte() {
    std::string bytes;
    for (int c = 0; c < 256; ++c) bytes += static_cast<char>(c);
    return bytes;
}

// Feeds one whole frame to a fresh decoder. If no message comes out, the caller gets NIL, so the
// failure is recorded here without reading an empty optional.
Value decodeOne(const std::string& frame) {
    FrameDecoder decoder;
    EXPECT_TRUE(decoder.feed(frame));
    const std::optional<Value> message = decoder.next();
    EXPECT_TRUE(message.has_value());
    return message.value_or(Value());
}

// The name becomes part of the test's name, so it must be unique among the rows and hold only
// letters, digits and underscores.
struct RoundTrip {
    const char* name;
    Value message;
};

class FrameRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(FrameRoundTrip, ReadsBackTheSameMessage) {
    const Value& message = GetParam().message;
    const std::optional<std::string> frame = encodeFrame(message);
    ASSERT_TRUE(frame.has_value());
    const Value decoded = decodeOne(*frame);
    EXPECT_TRUE(sameContent(decoded, message))
        << valueToText(message) << " came back as " << valueToText(decoded);
}

const double kInfinity = std::numeric_limits<double>::infinity();

// The rows aim at what a text form can lose: quotes and brackets inside texts, texts that read
// like NIL, logicals or numbers, and the extremes of a double. 9007199254740993.0 is already
// rounded to 9007199254740992 by the compiler, so the round trip starts from that value.
INSTANTIATE_TEST_SUITE_P(
    Messages, FrameRoundTrip,
    ::testing::Values(
        RoundTrip{"request", Value::array({1, "_DBGGO", 1})},
        RoundTrip{"every_byte", Value::array({2, everyByte()})},
        RoundTrip{"every_single_byte_text",
                  [] {
                      // Each byte stands alone in its own text here, so a mistake in quoting one
                      // of them cannot depend on its neighbours as in the row above.
                      Value texts = Value::array();
                      for (int c = 0; c < 256; ++c)
                          texts.append(std::string(1, static_cast<char>(c)));
                      return texts;
                  }()},
        RoundTrip{"all_delimiters", Value::array({"a\"b'c]d", "]'\"", "\"\"\"", "''", "[[]]"})},
        RoundTrip{"empty_and_blank_texts", Value::array({"", " ", "  x  ", "\n", "{}", ","})},
        RoundTrip{"texts_like_other_values",
                  Value::array({"NIL", ".T.", "42", "{1, 2}", "\\$HANDLE"})},
        RoundTrip{
            "nested_arrays",
            Value::array({Value::array(), Value::array({Value::array({Value::array({"deep", 1})})}),
                          Value::array({"x", Value::array({"y\"'", Value::array()})})})},
        RoundTrip{"numbers",
                  Value::array({0, -1, 42, -1.5, 0.1, 1e300, -1e-300, 123456789012345678.0,
                                9007199254740993.0, 4.9e-324, -1073741819})},
        RoundTrip{"non_finite_numbers",
                  Value::array({std::numeric_limits<double>::quiet_NaN(), kInfinity, -kInfinity})},
        RoundTrip{"logicals_and_nil",
                  Value::array({true, false, Value(), Value::array({Value()})})},
        RoundTrip{
            "system_data_record",
            Value::array({"nCount", "42", "N", 1, 0, true, 17, "\\$HANDLE00000011", Value(),
                          Value::array({1, 2, 3, "MAIN"}), Value::array({2, "cName"}), Value()})}),
    [](const ::testing::TestParamInfo<RoundTrip>& info) { return std::string(info.param.name); });

// The value serialiser writes a date inside an array as its eight digits and reads them back
// as a number, and the empty date (eight blanks) as NIL: dates cross the channel so.
TEST(FrameDates, CrossAsTheirDigits) {
    const Value decoded =
        decodeOne(*encodeFrame(Value::array({Date::fromText("20241224"), Date()})));
    EXPECT_EQ(decoded.at(1), Value(20241224));
    EXPECT_TRUE(decoded.at(2).isNil());
}

// The body {1, "x"} has 8 bytes, so the header is 0, 0, 0, 8. The explicit length 4 is needed
// because the literal starts with a zero byte, where a plain C string would end.
TEST(FrameEncoding, HeaderIsTheBodyLengthMostSignificantByteFirst) {
    const std::string frame = encodeFrame(Value::array({1, "x"})).value();
    const std::string body = "{1, \"x\"}";
    EXPECT_EQ(frame, std::string("\0\0\0\x08", 4) + body);
}

TEST(FrameEncoding, RefusesWhatIsNoArray) {
    EXPECT_FALSE(encodeFrame(Value("text")).has_value());
    EXPECT_FALSE(encodeFrame(Value()).has_value());
}

TEST(FrameEncoding, RefusesAMessageBeyondTheLimit) {
    // The text alone is one byte over the limit, before quotes and braces are added.
    EXPECT_FALSE(encodeFrame(Value::array({1, std::string(kMaxFrameBody + 1, 'x')})).has_value());
    // Each half fits by itself; only together with the quotes, the braces and the last text do
    // they pass the limit. The size must therefore be counted across nested arrays.
    EXPECT_FALSE(
        encodeFrame(Value::array({std::string(kMaxFrameBody / 2, 'x'),
                                  Value::array({std::string(kMaxFrameBody / 2, 'y')}), "z"}))
            .has_value());
}

TEST(FrameEncoding, AnArrayThatHoldsItselfIsWrittenOnce) {
    Value array = Value::array({"x"});
    // The array now contains itself, so a writer that simply followed its elements would never
    // finish.
    array.append(array);
    const std::optional<std::string> frame = encodeFrame(Value::array({1, array}));
    // Emptied before the assertion below, which returns from the test on failure and would
    // otherwise skip this step.
    array.asArray()->clear();  // no cycle is left behind
    ASSERT_TRUE(frame.has_value());
    // The header is cut off to compare the body alone. The array is written out once, and the
    // reference to itself inside becomes {...}.
    EXPECT_EQ(frame->substr(kFrameHeaderSize), "{1, {\"x\", {...}}}");
}

TEST(FrameDecoding, FramesSplitAnywhereOrJoinedComeOutWhole) {
    const std::string first = *encodeFrame(Value::array({1, "first"}));
    const std::string second = *encodeFrame(Value::array({2, "second"}));
    const std::string stream = first + second;
    // Both ends are included: at cut 0 the first feed is empty, and at the full size the second
    // one is.
    for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
        SCOPED_TRACE(cut);
        FrameDecoder decoder;
        ASSERT_TRUE(decoder.feed(stream.substr(0, cut)));
        // Draining between the feeds asks the decoder for a message while a frame may be half
        // there. That must give nothing yet and lose no bytes.
        std::vector<Value> messages;
        while (auto message = decoder.next()) messages.push_back(*message);
        ASSERT_TRUE(decoder.feed(stream.substr(cut)));
        while (auto message = decoder.next()) messages.push_back(*message);
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_EQ(messages[0].at(2), Value("first"));
        EXPECT_EQ(messages[1].at(2), Value("second"));
        // Both frames are used up to the last byte, so nothing may be left waiting.
        EXPECT_FALSE(decoder.midFrame());
    }
}

// A frame of the given body, whatever it holds.
std::string frameOf(const std::string& body) {
    std::string frame;
    const auto length = static_cast<std::uint32_t>(body.size());
    for (int shift = 24; shift >= 0; shift -= 8) frame += static_cast<char>(length >> shift);
    return frame + body;
}

// An array text of `count` copies of one element text.
std::string arrayTextOf(const std::string& element, std::size_t count,
                        const std::string& separator = ", ") {
    std::string body = "{";
    for (std::size_t i = 0; i < count; ++i) body += (i == 0 ? "" : separator) + element;
    return body + "}";
}

// The bytes are made by the test that uses them: a parameter's value is built when the test
// program starts, and every test of this program runs as a program of its own.
struct Garbled {
    const char* name;
    std::string (*bytes)();
};

class FrameRefusal : public ::testing::TestWithParam<Garbled> {};

// A good frame first: the break must not swallow what came before it.
TEST_P(FrameRefusal, BreaksTheStreamForGood) {
    FrameDecoder decoder;
    decoder.feed(*encodeFrame(Value::array({1, "good"})) + GetParam().bytes());
    const std::optional<Value> good = decoder.next();
    ASSERT_TRUE(good.has_value());
    EXPECT_EQ(good->at(2), Value("good"));
    EXPECT_FALSE(decoder.next().has_value());
    EXPECT_TRUE(decoder.broken());
    // Nothing after the break is read, not even a good frame.
    EXPECT_FALSE(decoder.feed(*encodeFrame(Value::array({2}))));
    EXPECT_FALSE(decoder.next().has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Streams, FrameRefusal,
    ::testing::Values(
        Garbled{"zero_length", [] { return std::string("\0\0\0\0", 4); }},
        Garbled{"length_beyond_limit", [] { return std::string("\x04\x00\x00\x01", 4); }},
        Garbled{"four_gigabytes", [] { return std::string("\xFF\xFF\xFF\xFF", 4); }},
        Garbled{"text_body", [] { return std::string("\0\0\0\x05hello", 9); }},
        Garbled{"unclosed_array", [] { return std::string("\0\0\0\x02{1", 6); }},
        Garbled{"body_after_array", [] { return std::string("\0\0\0\x04{1}x", 8); }},
        // Bodies that would decode to some 25 and 40 times their bytes.
        Garbled{"many_empty_arrays", [] { return frameOf(arrayTextOf("{}", 1u << 20)); }},
        Garbled{"many_bare_commas", [] { return frameOf(arrayTextOf("", 4u << 20, ",")); }}),
    [](const ::testing::TestParamInfo<Garbled>& info) { return std::string(info.param.name); });

struct BigMessage {
    const char* name;
    Value (*message)();
};

class BigFrame : public ::testing::TestWithParam<BigMessage> {};

// Legitimate messages of many elements decode, the densest ones too: small numbers (the
// most elements per byte a message writes) and records of short texts.
TEST_P(BigFrame, DecodesWithinTheLimits) {
    const Value message = GetParam().message();
    const std::optional<std::string> frame = encodeFrame(message);
    ASSERT_TRUE(frame.has_value());
    ASSERT_GT(frame->size(), 4u * kDecodedAllowance);
    FrameDecoder decoder;
    ASSERT_TRUE(decoder.feed(*frame));
    const std::optional<Value> decoded = decoder.next();
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->len(), message.len());
    EXPECT_TRUE(sameContent(*decoded, message));
}

Value manyOf(const Value& element, std::size_t count) {
    Value list = Value::array({1});
    for (std::size_t i = 0; i < count; ++i) list.append(element);
    return list;
}

INSTANTIATE_TEST_SUITE_P(
    Messages, BigFrame,
    ::testing::Values(BigMessage{"small_numbers", [] { return manyOf(Value(7), 2u << 20); }},
                      BigMessage{"nils", [] { return manyOf(Value(), 1u << 20); }},
                      BigMessage{"element_records",
                                 [] {
                                     return manyOf(
                                         Value::array({"[1]", "7", "N", 64, 0, true, 12, Value(),
                                                       Value(), Value(), Value(), Value()}),
                                         1u << 17);
                                 }}),
    [](const ::testing::TestParamInfo<BigMessage>& info) { return std::string(info.param.name); });

TEST(FrameDecoding, LengthAtTheLimitIsWaitedForNotRefused) {
    FrameDecoder decoder;
    const std::uint32_t length = kMaxFrameBody;
    std::string header;
    // Takes the bytes from the highest to the lowest; the cast keeps the low eight bits of each
    // shifted value.
    for (int shift = 24; shift >= 0; shift -= 8) header += static_cast<char>(length >> shift);
    // A single byte of the announced body is enough to show that the header was accepted, without
    // building a body of the full size.
    EXPECT_TRUE(decoder.feed(header + "{"));
    EXPECT_FALSE(decoder.next().has_value());
    EXPECT_FALSE(decoder.broken());
    // The decoder still expects the rest of the body, unlike a broken one, which takes no more
    // bytes.
    EXPECT_TRUE(decoder.midFrame());
}

}  // namespace
}  // namespace orl::kernel
