// Value-to-text serialisation and text-to-value conversion (see value_text.h for the forms).
#include "orldapi/core/value_text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <iomanip>
#include <limits>
#include <locale>
#include <sstream>
#include <unordered_set>

namespace orl {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

void writeValue(const Value& value, std::string& out, std::unordered_set<const Array*>& open);

// The delimiters of a character element of an array text, in the order they are chosen: a
// double quote, a single quote, square brackets. The closing one of each may not occur in
// the text it encloses.
constexpr char kElementDelimiters[][2] = {{'"', '"'}, {'\'', '\''}, {'[', ']'}};

// Writes a character element in the first delimiter whose closing character the text does
// not contain, so that the array text reads back to the same text. A text holding all three
// closing characters is written as adjacent pieces, each in a delimiter it does not contain
// ("a'" then 'b"' then ...); the readers join adjacent pieces into one element.
void writeTextElement(const std::string& text, std::string& out) {
    const auto freeDelimiter = [](const std::string& piece) -> const char* {
        for (const auto& delimiter : kElementDelimiters)
            if (piece.find(delimiter[1]) == std::string::npos) return delimiter;
        return nullptr;
    };
    std::size_t start = 0;
    do {
        // The longest piece from `start` on that still has a free delimiter.
        std::size_t end = start;
        bool closers[3] = {false, false, false};
        while (end < text.size()) {
            bool next[3] = {closers[0], closers[1], closers[2]};
            for (std::size_t d = 0; d < 3; ++d)
                if (text[end] == kElementDelimiters[d][1]) next[d] = true;
            if (next[0] && next[1] && next[2]) break;
            std::copy(next, next + 3, closers);
            ++end;
        }
        const std::string piece = text.substr(start, end - start);
        const char* delimiter = freeDelimiter(piece);
        out += delimiter[0];
        out += piece;
        out += delimiter[1];
        start = end;
    } while (start < text.size());
}

void writeArray(const Array& array, std::string& out, std::unordered_set<const Array*>& open) {
    // An array that holds itself is written once; the inner reference becomes {...}.
    if (!open.insert(&array).second) {
        out += "{...}";
        return;
    }
    out += '{';
    bool first = true;
    for (const Value& element : array.items()) {
        if (!first) out += ", ";
        first = false;
        if (element.isString()) {
            writeTextElement(element.asString(), out);
        } else {
            writeValue(element, out, open);
        }
    }
    out += '}';
    open.erase(&array);
}

void writeValue(const Value& value, std::string& out, std::unordered_set<const Array*>& open) {
    switch (value.type()) {
        case Value::Type::Nil:
            out += "NIL";
            break;
        case Value::Type::Character:
            out += value.asString();
            break;
        case Value::Type::Numeric:
            out += numberToText(value.asNumber());
            break;
        case Value::Type::Date:
            out += value.asDate().toText();
            break;
        case Value::Type::Logical:
            out += value.asLogical() ? ".T." : ".F.";
            break;
        case Value::Type::Array:
            writeArray(*value.asArray(), out, open);
            break;
        case Value::Type::Object:
            out += value.asObject()->className();
            break;
        case Value::Type::CodeBlock:
            out += value.asCodeBlock()->source;
            break;
    }
}

Value readLogical(const std::string& text) {
    const std::string t = upper(trim(text));
    return t == ".T." || t == ".Y." || t == "T" || t == "Y";
}

// Reads the text form of an array: braces, commas, texts in double quotes, single quotes or
// square brackets kept exactly (adjacent pieces joined), numbers, .T./.F., NIL and nested
// arrays of any depth. Other unquoted elements are kept as their trimmed text.
class ArrayTextReader {
public:
    explicit ArrayTextReader(const std::string& text, const ArrayTextLimits& limits = {})
        : text_(text), limits_(limits) {}

    Value read() {
        skipBlanks();
        if (pos_ >= text_.size() || text_[pos_] != '{') return {};
        return readArray(0);
    }

    // True once the text held more than the limits allow; what was read is then cut short.
    bool overLimits() const { return overLimits_; }

private:
    static constexpr int kMaxDepth = 256;

    // Counts one decoded element (and, for an array, its storage) against the limits; past
    // them the rest of the text is skipped.
    void count(const Value& element) {
        ++elements_;
        bytes_ += sizeof(Value);
        if (element.isArray()) bytes_ += kArrayStorage;
        if (element.isString() && element.asString().size() >= sizeof(std::string))
            bytes_ += element.asString().size();
        if (elements_ > limits_.maxElements || bytes_ > limits_.maxBytes) {
            overLimits_ = true;
            pos_ = text_.size();
        }
    }

    // An array's own storage beside its Value: the shared block with the Array and its
    // reference counts.
    static constexpr std::size_t kArrayStorage = sizeof(Array) + 2 * sizeof(long) + 16;

    void skipBlanks() {
        while (pos_ < text_.size() && isBlank(text_[pos_])) ++pos_;
    }

    Value readArray(int depth) {
        ++pos_;  // the opening brace
        Value result = Value::array();
        skipBlanks();
        if (pos_ < text_.size() && text_[pos_] == '}') {
            ++pos_;
            return result;
        }
        while (pos_ < text_.size()) {
            Value element = readElement(depth);
            count(element);
            if (overLimits_) break;
            result.append(std::move(element));
            skipBlanks();
            if (pos_ >= text_.size()) break;
            if (text_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (text_[pos_] == '}') {
                ++pos_;
                break;
            }
            ++pos_;  // a stray character: skip it and go on
        }
        return result;
    }

    Value readElement(int depth) {
        skipBlanks();
        if (pos_ >= text_.size()) return {};
        const char c = text_[pos_];
        if (c == '{') {
            if (depth + 1 >= kMaxDepth) return skipNested();
            return readArray(depth + 1);
        }
        if (closingDelimiter(c)) {
            // Adjacent delimited pieces make one text: "a'"'"b' is a'"b.
            std::string content;
            while (pos_ < text_.size()) {
                const char closing = closingDelimiter(text_[pos_]);
                if (!closing) break;
                const std::size_t end = text_.find(closing, pos_ + 1);
                const std::size_t stop = end == std::string::npos ? text_.size() : end;
                content += text_.substr(pos_ + 1, stop - pos_ - 1);
                pos_ = end == std::string::npos ? text_.size() : end + 1;
            }
            return content;
        }
        std::size_t start = pos_;
        while (pos_ < text_.size() && text_[pos_] != ',' && text_[pos_] != '}') ++pos_;
        const std::string token = trim(text_.substr(start, pos_ - start));
        return readToken(token);
    }

    // The character that closes a text element opened by c; 0 when c opens none.
    static char closingDelimiter(char c) {
        for (const auto& delimiter : kElementDelimiters)
            if (c == delimiter[0]) return delimiter[1];
        return 0;
    }

    // Beyond the depth limit the nested text is stepped over and read as NIL.
    Value skipNested() {
        int open = 0;
        while (pos_ < text_.size()) {
            const char c = text_[pos_++];
            if (c == '{') ++open;
            if (c == '}' && --open == 0) break;
        }
        return {};
    }

    static Value readToken(const std::string& token) {
        if (token.empty()) return {};
        const std::string up = upper(token);
        if (up == "NIL") return {};
        if (up == ".T." || up == ".Y.") return true;
        if (up == ".F." || up == ".N.") return false;
        double number = 0;
        const char* begin = token.data();
        const char* end = token.data() + token.size();
        if (*begin == '+') ++begin;
        const auto [ptr, ec] = std::from_chars(begin, end, number);
        if (ec == std::errc() && ptr == end) return number;
        return token;
    }

    const std::string& text_;
    const ArrayTextLimits limits_;
    std::size_t pos_ = 0;
    std::size_t elements_ = 0;
    std::size_t bytes_ = 0;
    bool overLimits_ = false;
};

}  // namespace

std::string numberToText(double number) {
    if (std::isnan(number)) return "NaN";
    if (std::isinf(number)) return number > 0 ? "Infinity" : "-Infinity";
    if (number == 0) return "0";  // also -0
    char buffer[64];
    if (std::trunc(number) == number && std::fabs(number) < 1e18) {
        const auto [ptr, ec] =
            std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(number));
        return std::string(buffer, ec == std::errc() ? ptr : buffer);
    }
    const auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, number);
    return std::string(buffer, ec == std::errc() ? ptr : buffer);
}

std::string valueToText(const Value& value) {
    std::string out;
    std::unordered_set<const Array*> open;
    writeValue(value, out, open);
    return out;
}

double parseNumber(const std::string& text) {
    std::size_t pos = 0;
    while (pos < text.size() && isBlank(text[pos])) ++pos;
    std::size_t start = pos;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
    std::size_t digits = 0;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])))
        ++pos, ++digits;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])))
            ++pos, ++digits;
    }
    if (digits == 0) return 0;
    // An exponent belongs to the number only when digits follow it.
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        std::size_t exp = pos + 1;
        if (exp < text.size() && (text[exp] == '+' || text[exp] == '-')) ++exp;
        if (exp < text.size() && std::isdigit(static_cast<unsigned char>(text[exp]))) {
            pos = exp;
            while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) ++pos;
        }
    }
    std::string number = text.substr(start, pos - start);
    if (!number.empty() && number[0] == '+') number.erase(0, 1);
    double result = 0;
    std::from_chars(number.data(), number.data() + number.size(), result);
    return result;
}

Value textToValue(const std::string& text, const std::string& typeLetter) {
    if (typeLetter == "U") return {};
    if (typeLetter == "L") return readLogical(text);
    if (typeLetter == "N") return parseNumber(text);
    if (typeLetter == "D") return Date::fromText(trim(text));
    if (typeLetter == "A") return ArrayTextReader(text).read();
    if (typeLetter == "B") return Value::codeBlock(text);
    // "C", "M", "O" (the class name) and any other letter keep the text.
    return text;
}

std::optional<Value> textToArrayWithin(const std::string& text, const ArrayTextLimits& limits) {
    ArrayTextReader reader(text, limits);
    Value result = reader.read();
    if (reader.overLimits()) return std::nullopt;
    return result;
}

std::string trim(const std::string& text) { return trimLeft(trimRight(text)); }

std::string trimLeft(const std::string& text) {
    std::size_t start = 0;
    while (start < text.size() && isBlank(text[start])) ++start;
    return text.substr(start);
}

std::string trimRight(const std::string& text) {
    std::size_t end = text.size();
    while (end > 0 && isBlank(text[end - 1])) --end;
    return text.substr(0, end);
}

std::string upper(const std::string& text) {
    std::string result = text;
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return result;
}

std::string lower(const std::string& text) {
    std::string result = text;
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

namespace {

// --- plain and localized number texts ---

// Rewrites a number text in exponent form ("1.5e+20", "1e-07") as plain decimal digits;
// other texts are returned as they are.
std::string withoutExponent(const std::string& text) {
    const std::size_t e = text.find_first_of("eE");
    if (e == std::string::npos) return text;
    std::string mantissa = text.substr(0, e);
    const long exponent = static_cast<long>(parseNumber(text.substr(e + 1)));
    std::string sign;
    if (!mantissa.empty() && (mantissa[0] == '-' || mantissa[0] == '+')) {
        if (mantissa[0] == '-') sign = "-";
        mantissa.erase(0, 1);
    }
    const std::size_t period = mantissa.find('.');
    std::string digits = mantissa;
    long point = static_cast<long>(mantissa.size());
    if (period != std::string::npos) {
        digits.erase(period, 1);
        point = static_cast<long>(period);
    }
    point += exponent;
    if (point <= 0)
        return sign + "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
    if (point >= static_cast<long>(digits.size()))
        return sign + digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0');
    return sign + digits.substr(0, static_cast<std::size_t>(point)) + "." +
           digits.substr(static_cast<std::size_t>(point));
}

// Groups the digits of the whole part by the locale's grouping, from the right.
std::string groupDigits(const std::string& digits, const std::numpunct<char>& punct) {
    const std::string grouping = punct.grouping();
    if (grouping.empty()) return digits;
    std::string grouped;
    std::size_t groupIndex = 0;
    int inGroup = 0;
    int size = grouping[0];
    for (std::size_t i = digits.size(); i-- > 0;) {
        if (size > 0 && size != CHAR_MAX && inGroup == size) {
            grouped.insert(grouped.begin(), punct.thousands_sep());
            inGroup = 0;
            if (groupIndex + 1 < grouping.size()) size = grouping[++groupIndex];
        }
        grouped.insert(grouped.begin(), digits[i]);
        ++inGroup;
    }
    return grouped;
}

std::string localizedNumber(double number) {
    // Finite numbers in decimal notation, so that their digits can be grouped.
    const std::string text =
        std::isfinite(number) ? withoutExponent(numberToText(number)) : numberToText(number);
    const auto& punct = std::use_facet<std::numpunct<char>>(std::locale());
    // NaN and the infinities keep their text.
    if (text.find_first_not_of("0123456789.-") != std::string::npos) {
        std::string localized = text;
        if (const auto point = localized.find('.'); point != std::string::npos)
            localized[point] = punct.decimal_point();
        return localized;
    }
    const bool negative = !text.empty() && text[0] == '-';
    const std::string unsigned_ = negative ? text.substr(1) : text;
    const auto point = unsigned_.find('.');
    std::string localized = (negative ? "-" : "") + groupDigits(unsigned_.substr(0, point), punct);
    if (point != std::string::npos)
        localized += punct.decimal_point() + unsigned_.substr(point + 1);
    return localized;
}

std::string localizedDate(const Date& date) {
    if (date.isEmpty()) return date.toText();
    std::tm tm{};
    tm.tm_year = date.year() - 1900;
    tm.tm_mon = date.month() - 1;
    tm.tm_mday = date.day();
    std::ostringstream out;
    out.imbue(std::locale());
    out << std::put_time(&tm, "%x");
    return out.str();
}

std::string localizedLogical(bool logical) {
    const auto& punct = std::use_facet<std::numpunct<char>>(std::locale());
    return logical ? punct.truename() : punct.falsename();
}

}  // namespace

std::string numberToPlainText(double number) {
    if (!std::isfinite(number)) return "";
    return withoutExponent(numberToText(number));
}

std::string valueToLocalizedText(const Value& value) {
    switch (value.type()) {
        case Value::Type::Numeric:
            return localizedNumber(value.asNumber());
        case Value::Type::Date:
            return localizedDate(value.asDate());
        case Value::Type::Logical:
            return localizedLogical(value.asLogical());
        default:
            return valueToText(value);
    }
}

}  // namespace orl
