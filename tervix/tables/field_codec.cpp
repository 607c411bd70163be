/*
 * Turns the bytes of one field into a value and back, by the field's type letter. Numbers pass
 * through decimal text: decoding checks the form of the text before parsing it, and encoding uses
 * numberText, which rounds on the written digits rather than on the binary value. Dates go through
 * julianDay and civilDate. Neither direction keeps state, and failures come back as errors that
 * name the field.
 */
#include "tervix/tables/field_codec.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace tvx::tables {

namespace {

// NUL bytes count as blanks, so a number or date field filled with them reads as empty.
std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\0')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
    return s;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal number: optional sign, digits, optional point and digits, and an optional
// exponent (which float fields of other writers may hold).
bool isPlainNumber(std::string_view s) {
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    bool digits = false;
    while (i < s.size() && isDigit(s[i])) ++i, digits = true;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && isDigit(s[i])) ++i, digits = true;
    }
    // An exponent needs digits before and after it: "1e5" passes, "e5" and "1e" do not.
    if (digits && i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
        bool exponent = false;
        while (i < s.size() && isDigit(s[i])) ++i, exponent = true;
        if (!exponent) return false;
    }
    return digits && i == s.size();
}

DbfError badValue(const FieldSpec& f, const std::string& op, const char* what) {
    return makeError(DbfErrc::Corrupt, op, "field " + f.name + " holds " + what);
}

// Rounds the decimal text `digits` (digits and one point, no sign) to `dec` decimals, halves
// away from zero.
std::string roundDecimalText(const std::string& digits, int dec) {
    const std::size_t point = digits.find('.');
    std::string intPart = digits.substr(0, point);
    std::string frac = point == std::string::npos ? "" : digits.substr(point + 1);
    const auto keep = static_cast<std::size_t>(dec);
    // The first dropped digit alone decides. "2.675" to 2 decimals drops the '5', so "267" becomes
    // "268" and the answer is "2.68".
    const bool up = frac.size() > keep && frac[keep] >= '5';
    frac.resize(keep, '0');
    std::string all = intPart + frac;
    if (up) {
        std::size_t i = all.size();
        while (i > 0) {
            --i;
            if (all[i] == '9') {
                all[i] = '0';
            } else {
                ++all[i];
                break;
            }
            // The carry ran through every digit: "9.995" to 2 decimals goes from "999" to "000"
            // and then "1000". The decimals are counted from the right, so this is split into
            // "10.00".
            if (i == 0) all.insert(all.begin(), '1');
        }
    }
    const std::size_t intLen = all.size() - keep;
    std::string out = all.substr(0, intLen);
    if (keep > 0) out += "." + all.substr(intLen);
    return out;
}

}  // namespace

std::string numberText(double value, int dec) {
    if (!std::isfinite(value)) return {};
    const double mag = std::fabs(value);
    // Fifteen significant digits hold what a double means (2.675 is 2.675, not
    // 2.67499999...), so halves round as the written number says.
    int intDigits = mag < 1 ? 1 : static_cast<int>(std::floor(std::log10(mag))) + 1;
    // 2.675 has one digit before the point, so 14 decimals are printed: 2.67500000000000. A field
    // with more decimals than that gets as many as it asks for.
    int precision = std::max(dec, 15 - intDigits);
    // With at most 40 decimals even the largest double, 309 digits before the point, fits buf.
    // roundDecimalText pads with zeros if dec is larger.
    precision = std::min(precision, 40);
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.*f", precision, mag);
    std::string text = roundDecimalText(buf, dec);
    // -0.001 to 2 decimals is "0.00" and gets no minus sign.
    const bool zero = text.find_first_not_of("0.") == std::string::npos;
    if (value < 0 && !zero) text.insert(text.begin(), '-');
    return text;
}

Result<FieldValue> decodeField(const FieldSpec& f, std::string_view bytes, const std::string& op) {
    switch (f.type) {
        case 'C':
            return FieldValue{std::string(bytes)};
        case 'N': {
            const std::string_view t = trimBlanks(bytes);
            if (t.empty()) return FieldValue{0.0};
            // std::from_chars alone would accept "inf" and "nan" and would stop without an error
            // at the x of "12x". It takes no leading plus either, hence the cut below.
            if (!isPlainNumber(t)) return badValue(f, op, "no number");
            std::string_view digits = t;
            if (digits.front() == '+') digits.remove_prefix(1);
            double v = 0;
            const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v);
            // A well-formed number can still be out of a double's range, such as 1e999.
            if (r.ec != std::errc{} || !std::isfinite(v)) return badValue(f, op, "no number");
            return FieldValue{v};
        }
        case 'D': {
            if (trimBlanks(bytes).empty() || bytes.find_first_not_of('0') == std::string_view::npos)
                return FieldValue{Day{}};
            for (const char c : bytes)
                if (!isDigit(c)) return badValue(f, op, "no date");
            // Reads up to byte 7 with no length test of its own, so a date field must be 8 wide.
            // "20240229" splits into 2024, 2 and 29; "20230229" splits as well, but julianDay
            // answers 0 for it.
            const auto num = [&](std::size_t at, std::size_t n) {
                int v = 0;
                for (std::size_t i = at; i < at + n; ++i) v = v * 10 + (bytes[i] - '0');
                return v;
            };
            const std::int64_t j = julianDay(num(0, 4), num(4, 2), num(6, 2));
            if (j == 0) return badValue(f, op, "no date");
            return FieldValue{Day{j}};
        }
        case 'L': {
            // '?' and a blank read as false, so a logical that was never set cannot be told from a
            // false one.
            switch (bytes.empty() ? ' ' : bytes[0]) {
                case 'T':
                case 't':
                case 'Y':
                case 'y':
                    return FieldValue{true};
                case 'F':
                case 'f':
                case 'N':
                case 'n':
                case '?':
                case ' ':
                case '\0':
                    return FieldValue{false};
                default:
                    return badValue(f, op, "no logical");
            }
        }
        default:
            return badValue(f, op, "a value of an unknown type");
    }
}

Status encodeField(const FieldSpec& f, const FieldValue& v, char* out, const std::string& op) {
    const auto len = static_cast<std::size_t>(f.len);
    // Once this test has passed, the std::get calls below cannot meet another alternative and
    // throw.
    if (typeLetter(v) != f.type)
        return makeError(DbfErrc::DataType, op,
                         "field " + f.name + " of type " + std::string(1, f.type) + " given a " +
                             std::string(1, typeLetter(v)) + " value");
    switch (f.type) {
        case 'C': {
            // A text longer than the field is cut, as every reader of the layout expects.
            const std::string& s = std::get<std::string>(v);
            const std::size_t n = std::min(len, s.size());
            std::memcpy(out, s.data(), n);
            std::memset(out + n, ' ', len - n);
            return Ok{};
        }
        case 'N': {
            const std::string text = numberText(std::get<double>(v), f.dec);
            // The width counts the sign and the point too: 123.456 in a (5,2) field becomes
            // "123.46", six characters, and is refused rather than cut.
            if (text.empty() || text.size() > len)
                return makeError(DbfErrc::DataWidth, op,
                                 "field " + f.name + " (" + std::to_string(f.len) + "," +
                                     std::to_string(f.dec) + ") cannot hold " +
                                     (text.empty() ? std::string("that number") : text));
            std::memset(out, ' ', len - text.size());
            std::memcpy(out + (len - text.size()), text.data(), text.size());
            return Ok{};
        }
        case 'D': {
            const Day d = std::get<Day>(v);
            if (d.empty()) {
                std::memset(out, ' ', len);
                return Ok{};
            }
            const CivilDate c = civilDate(d.julian);
            // civilDate does not test its input, so the way back decides: outside years 1 to 9999
            // julianDay answers 0, which differs from any nonempty day.
            if (julianDay(c.year, c.month, c.day) != d.julian)
                return makeError(DbfErrc::DataWidth, op,
                                 "field " + f.name + " holds dates of years 1 to 9999 only");
            char buf[16];
            std::snprintf(buf, sizeof buf, "%04d%02d%02d", c.year, c.month, c.day);
            std::memcpy(out, buf, 8);
            return Ok{};
        }
        case 'L':
            out[0] = std::get<bool>(v) ? 'T' : 'F';
            return Ok{};
        default:
            return makeError(DbfErrc::DataType, op, "field " + f.name);
    }
}

// The answer has the alternative that encodeField wants for the field's type, since append passes
// it on there. A new number is therefore stored as text, "0.00" with 2 decimals, not as blanks.
FieldValue blankValue(const FieldSpec& f) {
    switch (f.type) {
        case 'C':
            return std::string(static_cast<std::size_t>(f.len), ' ');
        case 'N':
            return 0.0;
        case 'D':
            return Day{};
        default:
            return false;
    }
}

}  // namespace tvx::tables
