// Hexadecimal and binary texts of 32-bit numbers, SWAPBYTE, MOD and TRANSFORMBIN.
#include "orldapi/util/number_conversions.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "orldapi/core/value_text.h"
#include "orldapi/util/binary_helpers.h"

namespace orl {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr std::size_t kHexDigitsOfWord = 8;
constexpr std::size_t kBitsOfWord = 32;
constexpr std::size_t kBitsOfByte = 8;
constexpr std::size_t kFormatWidthLength = 5;  // characters 2 to 6 of a format text

// The digit's value, or -1 for a character that is not a hexadecimal digit.
int hexDigitValue(char c) {
    const char up = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const char* found = std::find(kHexDigits, kHexDigits + 16, up);
    return found == kHexDigits + 16 ? -1 : static_cast<int>(found - kHexDigits);
}

// The four bytes of a number, least significant first.
std::string bytesOfNumber(std::uint32_t n) {
    std::string bytes(4, '\0');
    for (std::size_t i = 0; i < 4; ++i) bytes[i] = static_cast<char>((n >> (8 * i)) & 0xFF);
    return bytes;
}

std::string padLeft(std::string text, std::size_t width, char fill) {
    if (text.size() < width) text.insert(0, width - text.size(), fill);
    return text;
}

// Each byte, in order, as two hexadecimal digits, the high four bits first.
std::string bytesToHex(const std::string& data) {
    std::string hex;
    hex.reserve(2 * data.size());
    for (const char c : data) {
        const auto byte = static_cast<unsigned char>(c);
        hex += kHexDigits[byte >> 4];
        hex += kHexDigits[byte & 0x0F];
    }
    return hex;
}

// Each byte's bits, least significant first, put in front of the text: the last byte comes
// first, each byte with its most significant bit first.
std::string bytesToBits(const std::string& data) {
    std::string bits(kBitsOfByte * data.size(), '0');
    std::size_t at = bits.size();
    for (const char c : data) {
        const auto byte = static_cast<unsigned char>(c);
        for (std::size_t bit = 0; bit < kBitsOfByte; ++bit)
            bits[--at] = (byte >> bit) & 1 ? '1' : '0';
    }
    return bits;
}

// A hexadecimal text as the "X" conversion reads it: lower-case digits count as upper-case
// ones, and a text of odd length is read as if it had one more "0" in front, as a number
// written with an odd count of digits would be.
std::string normalisedHexText(const std::string& text) {
    std::string hex = upper(text);
    if (hex.size() % 2 != 0) hex.insert(0, 1, '0');
    return hex;
}

// Pairs of hexadecimal digits to bytes. A character's value is its code - 48, 7 less above
// 9; a character that is no digit gives what that rule gives, the byte kept to eight bits.
std::string hexToBytes(const std::string& hex) {
    const auto value = [](char c) {
        int v = static_cast<unsigned char>(c) - 48;
        if (v > 9) v -= 7;
        return v;
    };
    std::string data;
    data.reserve(hex.size() / 2);
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        data += static_cast<char>((value(hex[i]) * 16 + value(hex[i + 1])) & 0xFF);
    return data;
}

// A bit text read from its end: each eight characters make one byte, the character read
// first setting the least significant bit, so the end of the text gives the first byte.
// "N" thereby reverses "B". Characters at the front that do not complete a byte are dropped.
std::string bitsToBytes(const std::string& bits) {
    std::string data;
    data.reserve(bits.size() / kBitsOfByte);
    std::size_t end = bits.size();
    while (end >= kBitsOfByte) {
        unsigned byte = 0;
        for (std::size_t bit = 0; bit < kBitsOfByte; ++bit)
            if (bits[end - 1 - bit] == '1') byte |= 1u << bit;
        data += static_cast<char>(byte);
        end -= kBitsOfByte;
    }
    return data;
}

// The minimum width of a format text: the decimal digits that open characters 2 to 6, up to
// the first character that is no digit ("H1e6" reads 1, "H-12" and "Hxx" read 0). Reading only
// plain digits keeps the width at most 99999: no exponent, sign or fraction takes part.
std::size_t formatWidth(const std::string& format) {
    std::size_t width = 0;
    for (std::size_t i = 1; i < format.size() && i <= kFormatWidthLength; ++i) {
        const char c = format[i];
        if (c < '0' || c > '9') break;
        width = width * 10 + static_cast<std::size_t>(c - '0');
    }
    return width;
}

}  // namespace

double HEXSTRTOINT(const Value& text) {
    const std::string& hex = text.asString();
    const std::size_t first = hex.size() > kHexDigitsOfWord ? hex.size() - kHexDigitsOfWord : 0;
    double result = 0;
    double factor = 1;
    for (std::size_t i = hex.size(); i > first; --i) {
        result += hexDigitValue(hex[i - 1]) * factor;
        factor *= 16;
    }
    return result;
}

std::string INTTOHEXSTR(const Value& number) {
    const std::uint32_t n = toUint32(number);
    std::string hex(kHexDigitsOfWord, '0');
    for (std::size_t group = 0; group < kHexDigitsOfWord; ++group)
        hex[kHexDigitsOfWord - 1 - group] = kHexDigits[(n >> (4 * group)) & 0x0F];
    return hex;
}

std::string INTTOBINSTR(const Value& number) {
    const std::uint32_t n = toUint32(number);
    std::string bits(kBitsOfWord, '0');
    for (std::size_t i = 0; i < kBitsOfWord; ++i)
        if ((n >> i) & 1) bits[kBitsOfWord - 1 - i] = '1';
    return bits;
}

double BINSTRTOINT(const Value& text) {
    const std::string bits = padLeft(text.asString(), kBitsOfWord, '0');
    std::uint32_t n = 0;
    for (std::size_t i = 0; i < kBitsOfWord; ++i)
        if (bits[kBitsOfWord - 1 - i] == '1') n |= std::uint32_t{1} << i;
    return n;
}

std::string TRANSFORMBIN(const Value& value, const Value& format) {
    if (!format.isString() || format.asString().empty()) return "";
    if (!value.isNumber() && !value.isString()) return "";
    const std::string& fmt = format.asString();
    const char letter = fmt.front();
    const std::size_t width = formatWidth(fmt);
    const bool reverse = fmt.size() > 1 && fmt.back() == '*';

    std::string data = value.isNumber() ? bytesOfNumber(toUint32(value)) : value.asString();
    if (letter == 'X') data = normalisedHexText(data);
    if (reverse) data = SWAPBYTE(data, letter == 'H' || letter == 'B' ? 1 : 2);

    switch (letter) {
        case 'H':
            return padLeft(bytesToHex(data), width, '0');
        case 'B':
            return padLeft(bytesToBits(data), width, '0');
        case 'X':
            return padLeft(hexToBytes(data), width, '\0');
        case 'N':
            return bitsToBytes(data);
        default:
            return "";
    }
}

}  // namespace orl
