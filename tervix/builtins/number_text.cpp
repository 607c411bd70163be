/*
 * Rounds on the decimal digits of a number, held as text, and not on its binary value, so 2.675 is
 * treated as the half it looks like. fixedText cuts the digits, carries by hand and puts the sign
 * on last. roundHalfAway parses that text back for zero or more places, and scales by a power of
 * ten for negative ones.
 */
#include "tervix/builtins/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace tvx {

std::string fixedText(double d, int decimals) {
    if (!std::isfinite(d)) return std::isnan(d) ? "NaN" : d > 0 ? "Infinity" : "-Infinity";
    if (decimals < 0) decimals = 0;
    if (decimals > 100) decimals = 100;
    char buf[512];
    // Without a precision, to_chars gives the shortest digits that read back to the same double.
    // The sign is left out so that the rounding works on magnitudes, which sends halves away from
    // zero.
    auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(d), std::chars_format::fixed);
    std::string s(buf, r.ptr);
    std::string ip = s, fp;
    const auto dot = s.find('.');
    if (dot != std::string::npos) {
        ip = s.substr(0, dot);
        fp = s.substr(dot + 1);
    }
    bool carry = false;
    if (static_cast<int>(fp.size()) > decimals) {
        // The first dropped digit alone decides, so it must be read before the resize.
        carry = fp[static_cast<std::size_t>(decimals)] >= '5';
        fp.resize(static_cast<std::size_t>(decimals));
    }
    while (static_cast<int>(fp.size()) < decimals) fp += '0';
    // The carry runs from the last decimal into the whole part. 9.995 at 2 places starts as "9"
    // and "99", turns to "0" and "00", and the remaining carry puts a 1 in front: "10.00".
    if (carry) {
        int i = static_cast<int>(fp.size()) - 1;
        for (; i >= 0 && carry; --i) {
            if (fp[static_cast<std::size_t>(i)] == '9') {
                fp[static_cast<std::size_t>(i)] = '0';
            } else {
                ++fp[static_cast<std::size_t>(i)];
                carry = false;
            }
        }
        for (int j = static_cast<int>(ip.size()) - 1; j >= 0 && carry; --j) {
            if (ip[static_cast<std::size_t>(j)] == '9') {
                ip[static_cast<std::size_t>(j)] = '0';
            } else {
                ++ip[static_cast<std::size_t>(j)];
                carry = false;
            }
        }
        if (carry) ip.insert(ip.begin(), '1');
    }
    std::string out = ip;
    if (decimals > 0) out += "." + fp;
    // A result of zeros only gets no minus sign: -0.001 at 2 places is "0.00".
    bool zero = true;
    for (char c : out)
        if (c != '0' && c != '.') zero = false;
    if (d < 0 && !zero) out.insert(out.begin(), '-');
    return out;
}

double roundHalfAway(double d, int decimals) {
    if (!std::isfinite(d)) return d;
    // Far enough below this limit the power of ten overflows to infinity, and 0 times infinity
    // would give NaN.
    if (decimals < -300) return 0;
    if (decimals < 0) {
        const double p = std::pow(10.0, -decimals);
        return std::round(d / p) * p;
    }
    return std::strtod(fixedText(d, decimals).c_str(), nullptr);
}

}  // namespace tvx
