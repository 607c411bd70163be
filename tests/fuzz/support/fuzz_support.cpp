// Shared pieces of the fuzz targets: input pieces, the aborting check, value comparison.
#include "fuzz_support.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "orldapi/core/value_text.h"

namespace orl::fuzz {

// Cuts a fuzz input into text pieces, compares values deeply and ends the process when an
// invariant fails. A target turns its bytes into a string with inputText, cuts it with splitAt and
// passes conditions to FUZZ_CHECK, which calls violated when one is false. No state is kept
// between calls.
std::string inputText(const std::uint8_t* data, std::size_t size) {
    return size == 0 ? std::string() : std::string(reinterpret_cast<const char*>(data), size);
}

std::vector<std::string> splitAt(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + 1)
        pieces.push_back(text.substr(start, end - start));
    // The rest after the last separator counts even when empty: "a\n" cut at '\n' gives "a" and
    // "".
    pieces.push_back(text.substr(start));
    return pieces;
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    if (part.empty()) return 0;
    std::size_t count = 0;
    // Moving on by one character counts overlapping matches, so "aa" occurs twice in "aaa".
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

void violated(const char* file, int line, const char* invariant, const std::string& detail) {
    std::fprintf(stderr, "\n*** invariant broken at %s:%d: %s\n*** %s\n", file, line, invariant,
                 detail.c_str());
    // Flushed by hand because abort need not write out buffered output.
    std::fflush(stderr);
    std::abort();
}

bool sameValue(const Value& a, const Value& b) {
    if (a.type() != b.type()) return false;
    switch (a.type()) {
        case Value::Type::Numeric: {
            const double x = a.asNumber();
            const double y = b.asNumber();
            // NaN differs from itself under ==, so it needs its own test.
            return x == y || (std::isnan(x) && std::isnan(y));
        }
        case Value::Type::Array: {
            if (a.len() != b.len()) return false;
            for (std::size_t i = 1; i <= a.len(); ++i)
                if (!sameValue(a.at(i), b.at(i))) return false;
            return true;
        }
        default:
            return a == b;
    }
}

std::string show(const Value& value) {
    return value.isString() ? "\"" + value.asString() + "\"" : valueToText(value);
}

}  // namespace orl::fuzz
