/*
 * Turns runtime values into display text, and converts calendar dates to and from Julian day
 * numbers and formatted text. A display is a recursive walk: appendDisplay writes one value,
 * appendArray goes through the elements, and both append to one string and share the path of
 * arrays still open. Dates on that walk read their format from the runtime's settings, then pass
 * through formatDate and civilDate. Parsing runs the other way and leaves the calendar check to
 * dayNumber. Day 0 means both the empty date and a failed conversion, so a caller cannot tell them
 * apart by the result.
 */
#include "tervix/display.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "tervix/chunk.h"
#include "tervix/runtime.h"
#include "tervix/text_util.h"

namespace tvx {

std::string numberText(double d) {
    if (std::isnan(d)) return "NaN";
    if (std::isinf(d)) return d > 0 ? "Infinity" : "-Infinity";
    // Catches negative zero too, which would otherwise come out as "-0".
    if (d == 0) return "0";
    // The longest double in fixed notation needs about 330 characters (a sign, "0." and some 324
    // decimals), so the conversion cannot run out of room and its error code is not looked at.
    char buf[512];
    auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
    return std::string(buf, r.ptr);
}

std::int64_t dayNumber(int y, int m, int d) {
    // The month has to be checked before it indexes the table of lengths below.
    if (m < 1 || m > 12 || d < 1 || y < kFirstYear || y > kLastYear) return 0;
    static const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    const int len = lengths[m - 1] + (m == 2 && leap ? 1 : 0);
    if (d > len) return 0;
    // Counts the year from March, so that the leap day comes last: a is 1 for January and
    // February, which then belong to the year before. For 2000-01-01, a = 1, yy = 6799 and mm =
    // 10, giving day 2451545.
    const std::int64_t a = (14 - m) / 12;
    const std::int64_t yy = static_cast<std::int64_t>(y) + 4800 - a;
    const std::int64_t mm = m + 12 * a - 3;
    return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

// Undoes dayNumber by peeling off centuries (b), years (d) and March-based months (m) in turn. Day
// 2451545 gives b = 67, d = 99, e = 306 and m = 10, which is 2000-01-01. It does not check its
// input, so the empty date 0 must be handled by the caller.
void civilDate(std::int64_t jd, int& year, int& month, int& day) {
    const std::int64_t a = jd + 32044;
    const std::int64_t b = (4 * a + 3) / 146097;
    const std::int64_t c = a - 146097 * b / 4;
    const std::int64_t d = (4 * c + 3) / 1461;
    const std::int64_t e = c - 1461 * d / 4;
    const std::int64_t m = (5 * e + 2) / 153;
    day = static_cast<int>(e - (153 * m + 2) / 5 + 1);
    month = static_cast<int>(m + 3 - 12 * (m / 10));
    year = static_cast<int>(100 * b + d - 4800 + m / 10);
}

namespace {

// Pads with zeros on the left or keeps only the last digits: 7 in width 2 is "07", 2024 in width 2
// is "24".
std::string digits(long long n, int width) {
    std::string s = std::to_string(n < 0 ? -n : n);
    while (static_cast<int>(s.size()) < width) s.insert(s.begin(), '0');
    if (static_cast<int>(s.size()) > width) s = s.substr(s.size() - width);
    return s;
}

// Splits a date format into runs of one letter (y, m, d) and literal characters.
struct FormatPart {
    char letter;  // 'y', 'm', 'd' or 0 for a literal
    int count;
    char literal;
};

std::vector<FormatPart> splitFormat(const std::string& format, bool century) {
    std::vector<FormatPart> parts;
    for (std::size_t i = 0; i < format.size();) {
        const char c = lowerChar(format[i]);
        if (c == 'y' || c == 'm' || c == 'd') {
            std::size_t j = i;
            while (j < format.size() && lowerChar(format[j]) == c) ++j;
            int count = static_cast<int>(j - i);
            if (c == 'y' && count >= 4 && !century) count = 2;
            parts.push_back({c, count, 0});
            i = j;
        } else {
            parts.push_back({0, 1, format[i]});
            ++i;
        }
    }
    return parts;
}

}  // namespace

std::string formatDate(std::int64_t day, const std::string& format, bool century) {
    const auto parts = splitFormat(format, century);
    std::string out;
    int y = 0, m = 0, d = 0;
    // The empty date keeps 0 in all three parts; the loop still runs, because the length of its
    // output sets the number of blanks returned.
    if (day != 0) civilDate(day, y, m, d);
    for (const FormatPart& p : parts) {
        if (!p.letter) {
            out += p.literal;
            continue;
        }
        const int n = p.letter == 'y' ? y : p.letter == 'm' ? m : d;
        const int width = p.letter == 'y' ? (p.count >= 4 ? 4 : 2) : 2;
        out += digits(n, width);
    }
    if (day == 0) return std::string(out.size(), ' ');
    return out;
}

std::int64_t parseDate(const std::string& text, const std::string& format, int epoch) {
    // The count of letters does not matter here: a year takes up to four digits and a month or day
    // up to two, whatever the format says.
    const auto parts = splitFormat(format, true);
    int y = -1, m = -1, d = -1;
    std::size_t i = 0;
    bool any = false;
    for (const FormatPart& p : parts) {
        if (!p.letter) {
            // Skips one character without comparing it, so "2024/01/15" is also read under
            // "yyyy-mm-dd".
            if (i < text.size()) ++i;
            continue;
        }
        while (i < text.size() && text[i] == ' ') ++i;
        const int maxDigits = p.letter == 'y' ? 4 : 2;
        int n = 0, count = 0;
        while (i < text.size() && count < maxDigits && text[i] >= '0' && text[i] <= '9') {
            n = n * 10 + (text[i] - '0');
            ++i;
            ++count;
        }
        if (count == 0) return 0;
        any = true;
        if (p.letter == 'y') {
            // Decided by the digits typed, not by the value. With epoch 1930, "30" is 1930 and
            // "29" first gives 1929, then 2029; "0029" stays year 29.
            if (count <= 2) {
                // Two-digit years fall into epoch .. epoch + 99.
                int year = epoch / 100 * 100 + n;
                if (year < epoch) year += 100;
                n = year;
            }
            y = n;
        } else if (p.letter == 'm') {
            m = n;
        } else {
            d = n;
        }
    }
    if (!any || y < 0 || m < 0 || d < 0) return 0;
    return dayNumber(y, m, d);
}

namespace {

void appendDisplay(Runtime& rt, const Value& v, std::string& out, std::vector<const void*>& path,
                   bool nested);

void appendArray(Runtime& rt, ArrayObj* a, std::string& out, std::vector<const void*>& path) {
    // The path holds only the arrays being written now, so an array that contains itself is cut
    // short, while one that appears twice side by side is written in full both times.
    for (const void* p : path)
        if (p == a) {
            out += "{...}";
            return;
        }
    // Limits the recursion: 65 arrays may be open at once, and one nested deeper is shortened like
    // a cycle.
    if (path.size() > 64) {
        out += "{...}";
        return;
    }
    path.push_back(a);
    out += '{';
    for (std::size_t i = 0; i < a->items.size(); ++i) {
        if (i) out += ", ";
        appendDisplay(rt, a->items[i], out, path, true);
    }
    out += '}';
    path.pop_back();
}

void appendDisplay(Runtime& rt, const Value& v, std::string& out, std::vector<const void*>& path,
                   bool nested) {
    switch (v.type) {
        case Type::Nil:
            out += "NIL";
            break;
        case Type::Logical:
            out += v.asLogical() ? ".T." : ".F.";
            break;
        case Type::Number:
            out += numberText(v.asNumber());
            break;
        case Type::Date: {
            // A format that is no text falls back to "yyyy-mm-dd", and the century is left out
            // only when its setting is a logical false.
            const Value& fmt = rt.settings[kSetDateFormat];
            const Value& century = rt.settings[kSetCentury];
            out += formatDate(v.asDate(), fmt.isText() ? std::string(fmt.text()) : "yyyy-mm-dd",
                              !century.isLogical() || century.asLogical());
            break;
        }
        case Type::Text:
            if (nested) {
                out += '"';
                out += v.text();
                out += '"';
            } else {
                out += v.text();
            }
            break;
        case Type::Array:
            appendArray(rt, v.asArray(), out, path);
            break;
        case Type::Object: {
            // A nonzero aux is a class number counted from 1, hence the subtraction; 0 means the
            // instance's own class.
            const ClassInfo* c = v.aux ? rt.classes[v.aux - 1].get() : v.asInstance()->cls;
            out += c->name;
            break;
        }
        case Type::Class:
            out += v.cls->name;
            break;
        case Type::Block:
            out += v.asBlock()->proto->sourceText.empty() ? "{|| ... }"
                                                          : v.asBlock()->proto->sourceText;
            break;
        case Type::Ref:
            // Passes nested and path on, so a text held by a reference inside an array is still
            // quoted and cycles through references are still found.
            appendDisplay(rt, v.asCell()->value, out, path, nested);
            break;
    }
}

}  // namespace

std::string displayText(Runtime& rt, const Value& v) {
    std::string out;
    std::vector<const void*> path;
    appendDisplay(rt, v, out, path, false);
    return out;
}

char typeLetter(const Value& v) {
    switch (v.type) {
        case Type::Nil:
            return 'U';
        case Type::Logical:
            return 'L';
        case Type::Number:
            return 'N';
        case Type::Date:
            return 'D';
        case Type::Text:
            return 'C';
        case Type::Array:
            return 'A';
        case Type::Object:
        case Type::Class:
            return 'O';
        case Type::Block:
            return 'B';
        case Type::Ref:
            // A reference answers with the letter of the value it holds, just as its display text
            // is that of the value.
            return typeLetter(v.asCell()->value);
    }
    return 'U';
}

}  // namespace tvx
