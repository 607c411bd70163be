// SWAPBYTE, MOD and the 32-bit form of numbers, used by the number conversions.
#include "orldapi/util/binary_helpers.h"

#include <cmath>

namespace orl {
namespace {

constexpr double kTwoTo32 = 4294967296.0;

}  // namespace

std::uint32_t toUint32(const Value& number) {
    const double n = number.asNumber();
    if (!std::isfinite(n)) return 0;
    return static_cast<std::uint32_t>(MOD(std::trunc(n), kTwoTo32));
}

double MOD(double a, double b) {
    if (b == 0) return a;
    const double r = std::fmod(a, b);
    return r * b < 0 ? r + b : r;
}

std::string SWAPBYTE(const std::string& text, long groupLength) {
    if (groupLength < 1 || text.empty()) return text;
    const auto n = static_cast<std::size_t>(groupLength);
    std::string swapped;
    swapped.reserve(text.size());
    // The groups are cut from the front; the last one may be shorter and still moves whole.
    std::size_t start = ((text.size() - 1) / n) * n;
    while (true) {
        swapped.append(text, start, n);
        if (start == 0) break;
        start -= n;
    }
    return swapped;
}

}  // namespace orl
