// Hexadecimal and binary texts of 32-bit numbers, SWAPBYTE, MOD and TRANSFORMBIN.
#include "orldapi/util/number_conversions.h"

#include <gtest/gtest.h>

#include <limits>

#include "orldapi/core/value_text.h"
#include "orldapi/util/binary_helpers.h"

namespace orl {
namespace {

std::string bytes(std::initializer_list<int> values) {
    std::string data;
    for (const int v : values) data += static_cast<char>(v);
    return data;
}

std::string zeros(std::size_t n) { return std::string(n, '0'); }

TEST(HexStrToInt, ReadsDigitsOfEitherCase) {
    const struct {
        Value text;
        double expected;
    } cases[] = {
        {"ff", 255},
        {"FF", 255},
        {"0000001A", 26},
        {"FFFFFFFF", 4294967295.0},
        {"", 0},
        // A character that is no digit subtracts its place value.
        {"1G", 15},
        {"G", -1},
        {"G0", -16},
        // Above eight digits the places are multiples of 2^32 and vanish.
        {"1FFFFFFFF", 4294967295.0},
        {"123456789ABCDEF0", 0x9ABCDEF0},
        {std::string(400, 'F'), 4294967295.0},
        {Value(), 0},
        {255, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(valueToText(c.text).substr(0, 20));
        EXPECT_EQ(HEXSTRTOINT(c.text), c.expected);
    }
}

TEST(IntToHexStr, WritesEightUpperCaseDigits) {
    const struct {
        Value number;
        std::string expected;
    } cases[] = {
        {255, "000000FF"},
        {-1, "FFFFFFFF"},
        {0, "00000000"},
        {26, "0000001A"},
        {-1073741819, "C0000005"},
        {4294967295.0, "FFFFFFFF"},
        // Outside 32 bits the number counts modulo 2^32; fractions are cut off.
        {4294967296.0 + 17, "00000011"},
        {-4294967296.0 - 1, "FFFFFFFF"},
        {1e20, "63100000"},  // 10^20 mod 2^32
        {255.9, "000000FF"},
        {-1.5, "FFFFFFFF"},
        // Anything that is not a finite number counts as 0.
        {Value(), "00000000"},
        {"255", "00000000"},
        {std::numeric_limits<double>::quiet_NaN(), "00000000"},
        {std::numeric_limits<double>::infinity(), "00000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(valueToText(c.number));
        EXPECT_EQ(INTTOHEXSTR(c.number), c.expected);
    }
}

TEST(IntToBinStr, WritesThirtyTwoBitsMostSignificantFirst) {
    EXPECT_EQ(INTTOBINSTR(5), zeros(29) + "101");
    EXPECT_EQ(INTTOBINSTR(-1), std::string(32, '1'));
    EXPECT_EQ(INTTOBINSTR(0x80000000u), "1" + zeros(31));
    EXPECT_EQ(INTTOBINSTR(4294967296.0 + 2), zeros(30) + "10");
    EXPECT_EQ(INTTOBINSTR(Value()), zeros(32));
    EXPECT_EQ(INTTOBINSTR("5"), zeros(32));
}

TEST(BinStrToInt, ReadsThirtyTwoBitsMostSignificantFirst) {
    const struct {
        Value text;
        double expected;
    } cases[] = {
        {zeros(29) + "101", 5},
        {std::string(32, '1'), 4294967295.0},
        {"1" + zeros(31), 2147483648.0},
        // Characters other than "1" leave their bit clear.
        {zeros(29) + "1x1", 5},
        {std::string(32, 'x'), 0},
        // A shorter text reads as if padded on the left with "0".
        {"101", 5},
        {"1", 1},
        {"", 0},
        // Of a longer text the first 32 characters count.
        {zeros(29) + "101" + "1111", 5},
        {Value(), 0},
        {5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(valueToText(c.text));
        EXPECT_EQ(BINSTRTOINT(c.text), c.expected);
    }
}

TEST(BinStrToInt, ReadsBackWhatIntToBinStrWrites) {
    for (const double n : {0.0, 1.0, 5.0, 255.0, 65536.0, 2147483647.0, 4294967295.0}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(BINSTRTOINT(INTTOBINSTR(n)), n);
        EXPECT_EQ(HEXSTRTOINT(INTTOHEXSTR(n)), n);
    }
    // A negative number reads back as its 32-bit value without sign.
    EXPECT_EQ(BINSTRTOINT(INTTOBINSTR(-1)), 4294967295.0);
}

TEST(SwapByte, ReversesTheOrderOfGroups) {
    const struct {
        std::string text;
        long n;
        std::string expected;
    } cases[] = {
        {"ABCD", 1, "DCBA"},
        {"0A1B2C", 2, "2C1B0A"},
        {"ABCDEF", 3, "DEFABC"},
        {"ABCD", 4, "ABCD"},
        // A last, shorter group moves as a group of its own.
        {"ABCDE", 2, "ECDAB"},
        {"ABCDEFG", 3, "GDEFABC"},
        {"AB", 5, "AB"},
        {"", 2, ""},
        // A group length below 1 leaves the text as it is.
        {"ABCD", 0, "ABCD"},
        {"ABCD", -2, "ABCD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + " / " + std::to_string(c.n));
        EXPECT_EQ(SWAPBYTE(c.text, c.n), c.expected);
    }
}

TEST(Mod, TakesTheSignOfTheDivisor) {
    EXPECT_EQ(MOD(-7, 3), 2);
    EXPECT_EQ(MOD(7, -3), -2);
    EXPECT_EQ(MOD(7, 3), 1);
    EXPECT_EQ(MOD(-7, -3), -1);
    EXPECT_EQ(MOD(6, 3), 0);
    EXPECT_EQ(MOD(5, 0), 5);
    EXPECT_EQ(MOD(-1, 4294967296.0), 4294967295.0);
}

TEST(TransformBin, ConvertsNumbersAndDataAsTheFormatSays) {
    const struct {
        Value value;
        Value format;
        std::string expected;
    } cases[] = {
        // "H": bytes to hexadecimal, least significant byte of a number first.
        {1, "H8", "01000000"},
        {1, "H8*", "00000001"},
        {-1073741819, "H8*", "C0000005"},
        {1, "H", "01000000"},
        {1, "H12", "000001000000"},  // padded on the left to the width
        {1, "H4", "01000000"},       // never shortened
        {bytes({0xAB, 0x01}), "H", "AB01"},
        {"", "H4", "0000"},
        // "B": bit texts, last byte first, each byte most significant bit first.
        {258, "B", zeros(23) + "100000010"},
        {1, "B32*", "00000001" + zeros(24)},
        {bytes({0x81}), "B10", "0010000001"},
        // "X": hexadecimal text to bytes, padded on the left with zero bytes.
        {"0A1B", "X4", bytes({0, 0, 10, 27})},
        {"0A1B", "X*", bytes({27, 10})},
        {"0A1B", "X", bytes({10, 27})},
        // Lower-case digits read as upper-case ones.
        {"0a1b", "X", bytes({10, 27})},
        {"ff", "X", bytes({255})},
        // An odd count of digits reads as if a "0" stood in front.
        {"A1B", "X", bytes({10, 27})},
        {"A1B", "X*", bytes({27, 10})},
        {"F", "X2", bytes({0, 15})},
        {"", "X2", bytes({0, 0})},
        // A character that is no digit gives what the rule gives, kept to a byte.
        {"GG", "X", bytes({(16 * 16 + 16) & 0xFF})},
        // "N": bit text to bytes, eight characters a byte, the end of the text first.
        {"0000000100000010", "N", bytes({2, 1})},
        {"10000001", "N", bytes({0x81})},
        {"111"
         "00000001",
         "N", bytes({1})},  // the incomplete front is dropped
        {"1111111", "N", ""},
        {"0000000x", "N", bytes({0})},
        // Unknown letters, case included, give "".
        {1, "h8", ""},
        {1, "Q8", ""},
        {1, "*", ""},
        // Bad input gives "".
        {1, "", ""},
        {1, Value(), ""},
        {1, 8, ""},
        {Value(), "H8", ""},
        {Value::array({1}), "H8", ""},
        {true, "B", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(valueToText(c.value) + " / " + valueToText(c.format));
        EXPECT_EQ(TRANSFORMBIN(c.value, c.format), c.expected);
    }
}

TEST(TransformBin, NumbersOutsideThirtyTwoBitsCountModuloTwoToThe32) {
    EXPECT_EQ(TRANSFORMBIN(4294967296.0 + 1, "H8*"), "00000001");
    EXPECT_EQ(TRANSFORMBIN(-1, "H8*"), "FFFFFFFF");
    EXPECT_EQ(TRANSFORMBIN(std::numeric_limits<double>::infinity(), "H8"), "00000000");
}

TEST(TransformBin, NReadsBackWhatBWrites) {
    const std::string data = bytes({0x12, 0x80, 0x00, 0xFF, 0x5A});
    EXPECT_EQ(TRANSFORMBIN(TRANSFORMBIN(data, "B"), "N"), data);
    EXPECT_EQ(TRANSFORMBIN(TRANSFORMBIN(data, "H"), "X"), data);
}

TEST(TransformBin, WidthIsReadFromCharactersTwoToSix) {
    EXPECT_EQ(TRANSFORMBIN(1, "H000102"), "0001000000");  // "00010" is read, the "2" is not
    EXPECT_EQ(TRANSFORMBIN(1, "H-12"), "01000000");       // a negative width is no width
    EXPECT_EQ(TRANSFORMBIN(1, "Hxx"), "01000000");
}

// Only the digits before the first other character count: an exponent, a sign inside or a
// fraction does not make the width grow, and five digits give at most 99999.
TEST(TransformBin, WidthIsOnlyTheLeadingDigits) {
    const struct {
        const char* format;
        std::size_t length;
    } cases[] = {
        {"H1e6", 8},  {"H9e18", 9},      {"H5e70", 8},       {"H1.5e9", 8},  {"H12+3", 12},
        {"H0x10", 8}, {"H99999", 99999}, {"H999999", 99999}, {"B40e9*", 40}, {"X3e9", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(TRANSFORMBIN(1, c.format).size(), c.length);
    }
}

}  // namespace
}  // namespace orl
