// Temporary stand-ins for the number conversions and the storage-type converter, used by the
// variable model until those functions are in the library; removed then.
#pragma once

#include <cctype>
#include <string>
#include <utility>

#include "orldapi/core/value.h"

namespace orl::standin {

// Works on the low 32 bits only, so the result has exactly eight digits and a negative number
// appears in two's complement: 255 gives "000000FF", -1 gives "FFFFFFFF".
inline std::string INTTOHEXSTR(const Value& number) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const auto bits =
        static_cast<unsigned long>(static_cast<unsigned long long>(number.asInteger()));
    std::string text(8, '0');
    for (int i = 0; i < 8; ++i) text[7 - i] = kDigits[(bits >> (4 * i)) & 0xF];
    return text;
}

inline std::string INTTOBINSTR(const Value& number) {
    const auto bits =
        static_cast<unsigned long>(static_cast<unsigned long long>(number.asInteger()));
    std::string text(32, '0');
    // Bit 0 lands in the last character, so 5 ends in "101" after 29 zeros.
    for (int i = 0; i < 32; ++i)
        if ((bits >> i) & 1UL) text[31 - i] = '1';
    return text;
}

inline Value HEXSTRTOINT(const Value& digits) {
    const std::string hex = "0123456789ABCDEF";
    // Summed as a double, so a long digit string loses precision beyond 2^53 instead of
    // overflowing an integer; empty text gives 0.
    double result = 0;
    for (const char c : digits.asString()) {
        // The cast to unsigned char is needed because toupper is undefined for negative char
        // values.
        const auto pos = hex.find(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
        // A character outside the digit set counts as -1 and the loop goes on: "1F" gives 31, "1G"
        // gives 15.
        result = result * 16 + (pos == std::string::npos ? -1.0 : static_cast<double>(pos));
    }
    return result;
}

inline Value STCONV(const Value& code) {
    static const std::pair<int, const char*> kNames[] = {
        {8, "private"}, {16, "public"}, {32, "field"},  {1, "local"},   {2, "fstatic"},
        {4, "mstatic"}, {6, "static"},  {64, "member"}, {128, "result"}};
    // Codes are compared whole, not bit by bit: 6 is "static", while 3 matches no row.
    for (const auto& [number, name] : kNames)
        if (code.isNumber() && code.asNumber() == number) return name;
    return "unknown";
}

}  // namespace orl::standin
