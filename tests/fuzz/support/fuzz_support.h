// Shared pieces of the fuzz targets: how an input is cut into kernel answers, the invariant
// check that aborts (so libFuzzer reports the input), and a deep comparison of values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "orldapi/core/value.h"

namespace orl::fuzz {

// An input holds the texts the kernel answers, one after another, separated by this byte
// (the ASCII record separator, which no kernel text contains).
inline constexpr char kPieceSeparator = '\x1e';
// A piece that starts with this byte stands for a kernel call that fails, or for an answer
// that is no text at all.
inline constexpr char kRefusal = '\x1f';

std::string inputText(const std::uint8_t* data, std::size_t size);
// The pieces between the separators, empty ones included; one piece for a text without one.
std::vector<std::string> splitAt(const std::string& text, char separator);
std::size_t occurrences(const std::string& text, const std::string& part);
bool contains(const std::string& text, const std::string& part);

// Reports a broken invariant with the target's details and aborts.
[[noreturn]] void violated(const char* file, int line, const char* invariant,
                           const std::string& detail);

// Same type and same content, arrays element by element; NaN equals NaN.
bool sameValue(const Value& a, const Value& b);
// The value's text form for messages; texts in double quotes.
std::string show(const Value& value);

}  // namespace orl::fuzz

// Aborts with the invariant's text and a detail when the condition does not hold.
#define FUZZ_CHECK(condition, detail)                                                    \
    do {                                                                                 \
        if (!(condition)) ::orl::fuzz::violated(__FILE__, __LINE__, #condition, detail); \
    } while (0)
