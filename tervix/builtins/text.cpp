// Text built-ins: Len, SubStr, Left, Right, Upper, Lower, Trim/RTrim, LTrim, AllTrim, At, RAt,
// Replicate, Space, PadR, PadL, PadC, StrTran, Chr, Asc, Str, Val.
#include <algorithm>
#include <cmath>
#include <string>

#include "tervix/builtins/builtins.h"
#include "tervix/builtins/number_text.h"
#include "tervix/display.h"
#include "tervix/text_util.h"

namespace tvx {
namespace {

// Len(text | array)
Value len(NativeContext& c) {
    const Value& v = c.arg(1);
    if (v.isText()) return Value::number(v.textLength());
    if (v.isArray()) return Value::number(static_cast<double>(v.asArray()->items.size()));
    // Reached for NIL, numbers and the rest. No value is returned after it, so argError must not
    // come back.
    c.argError();
}

// SubStr(c, start [, len]): a negative start counts from the end; lengths past the end are cut.
Value subStr(NativeContext& c) {
    const std::string_view s = c.text(1);
    std::int64_t start = wholeArgument(c.number(2), -kHugeCount, kHugeCount);
    const auto n = static_cast<std::int64_t>(s.size());
    // Turns a negative start into a 1-based one: with 5 characters, -2 gives max(0, 3) + 1 = 4,
    // the last two, and -9 gives 1, the whole text.
    if (start < 0) start = std::max<std::int64_t>(0, n + start) + 1;
    if (start == 0) start = 1;
    // Also catches the empty text, where start is at least 1 and n is 0. Past this point from is a
    // valid index, so neither the subtraction nor substr can go out of range.
    if (start > n) return c.newText("");
    const auto from = static_cast<std::size_t>(start - 1);
    std::size_t count = s.size() - from;
    if (c.isGiven(3)) count = std::min(count, countArgument(c.number(3)));
    return c.newText(s.substr(from, count));
}

Value left(NativeContext& c) {
    const std::string_view s = c.text(1);
    return c.newText(s.substr(0, std::min(s.size(), countArgument(c.number(2)))));
}

Value right(NativeContext& c) {
    const std::string_view s = c.text(1);
    // The minimum keeps the unsigned subtraction below from wrapping: Right("abc", 5) takes n = 3
    // and answers the whole text.
    const std::size_t n = std::min(s.size(), countArgument(c.number(2)));
    return c.newText(s.substr(s.size() - n));
}

Value upper(NativeContext& c) { return c.newText(upperCase(c.text(1))); }
Value lower(NativeContext& c) { return c.newText(lowerCase(c.text(1))); }

// Answers a view into the same characters, so nothing is copied until newText. Only spaces go;
// tabs and line ends stay.
std::string_view rtrimView(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}
std::string_view ltrimView(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    return s;
}

Value trim(NativeContext& c) { return c.newText(rtrimView(c.text(1))); }
Value ltrim(NativeContext& c) { return c.newText(ltrimView(c.text(1))); }
// For a text of blanks only the right trim already leaves nothing, and the left trim stops at once
// on the empty view.
Value allTrim(NativeContext& c) { return c.newText(ltrimView(rtrimView(c.text(1)))); }

// At(search, text), RAt(search, text): the position, 0 when absent (an empty search is absent).
Value at(NativeContext& c) {
    const std::string_view what = c.text(1), s = c.text(2);
    // Without this test find would report an empty search at offset 0, which would come out as
    // position 1.
    if (what.empty()) return Value::number(0);
    const auto p = s.find(what);
    return Value::number(p == std::string_view::npos ? 0 : static_cast<double>(p + 1));
}

Value rat(NativeContext& c) {
    const std::string_view what = c.text(1), s = c.text(2);
    if (what.empty()) return Value::number(0);
    const auto p = s.rfind(what);
    // Offsets count from 0, positions from 1: for "l" in "hello" rfind gives 3 and the answer is
    // 4, where At answers 3.
    return Value::number(p == std::string_view::npos ? 0 : static_cast<double>(p + 1));
}

Value replicate(NativeContext& c) {
    const std::string_view s = c.text(1);
    const std::size_t n = countArgument(c.number(2));
    if (s.empty() || n == 0) return c.newText("");
    // Multiplied as doubles, because a size_t product could wrap to a small number and pass the
    // check. It must come before the reserve.
    c.checkTextLength(static_cast<double>(s.size()) * static_cast<double>(n));
    std::string out;
    out.reserve(s.size() * n);
    for (std::size_t i = 0; i < n; ++i) out += s;
    return c.newText(out);
}

Value space(NativeContext& c) {
    const std::size_t n = countArgument(c.number(1));
    c.checkTextLength(static_cast<double>(n));
    return c.newText(std::string(n, ' '));
}

// PadL/PadR/PadC(value, len [, fill]): texts and other values by their display text; a
// longer text is cut to len (PadL keeps the right end). PadC puts the odd blank on the right.
Value pad(NativeContext& c, int where) {
    std::string s;
    const Value& v = c.arg(1);
    if (v.isText())
        s = std::string(v.text());
    else if (v.isNumber())
        s = numberText(v.asNumber());
    else if (v.isNil())
        s = "";
    else
        s = displayText(c.rt(), v);
    // From here on every value is plain text in s; NIL is empty, so it becomes a field of fill
    // only.
    const std::size_t width = countArgument(c.number(2));
    c.checkTextLength(static_cast<double>(width));
    const std::string_view fillText = c.textOr(3, " ");
    // Only the first character of the fill is used, and an empty fill counts as a blank.
    const char fill = fillText.empty() ? ' ' : fillText[0];
    // Leaves at least one character to fill below, so the unsigned extra cannot wrap. PadC cuts on
    // the right as PadR does.
    if (s.size() >= width) {
        if (where < 0) return c.newText(s.substr(s.size() - width));
        return c.newText(s.substr(0, width));
    }
    const std::size_t extra = width - s.size();
    if (where < 0) return c.newText(std::string(extra, fill) + s);
    if (where > 0) return c.newText(s + std::string(extra, fill));
    // "ab" centred in 5: extra is 3, so 1 goes left and 2 go right.
    const std::size_t leftPart = extra / 2;
    return c.newText(std::string(leftPart, fill) + s + std::string(extra - leftPart, fill));
}

Value padL(NativeContext& c) { return pad(c, -1); }
Value padR(NativeContext& c) { return pad(c, 1); }
Value padC(NativeContext& c) { return pad(c, 0); }

Value strTran(NativeContext& c) {
    const std::string_view s = c.text(1), what = c.text(2);
    const std::string_view with = c.textOr(3, "");
    // An empty search would match at i again and again without moving on, so the loop would not
    // advance.
    if (what.empty()) return c.arg(1);
    std::string out;
    std::size_t i = 0;
    while (true) {
        const auto p = s.find(what, i);
        if (p == std::string_view::npos) break;
        out.append(s.substr(i, p - i));
        out.append(with);
        // Checked after each replacement, so a growing result is stopped early and not after the
        // whole text is built.
        c.checkTextLength(static_cast<double>(out.size()));
        // Goes on behind the match in the source, so replacements are not searched again and
        // matches do not overlap: "aaa" with "aa" to "b" gives "ba".
        i = p + what.size();
    }
    out.append(s.substr(i));
    return c.newText(out);
}

Value chr(NativeContext& c) {
    const double n = c.number(1);
    // fmod keeps the sign, so the remainder lies between -256 and 256. Adding 256 before the last
    // % makes it a byte: 300 gives 44, -1 gives 255. Infinity and NaN give 0.
    const std::int64_t k = std::isfinite(n) ? wholeArgument(std::fmod(n, 256.0), -255, 255) : 0;
    return c.newText(std::string(1, static_cast<char>((k + 256) % 256)));
}

Value asc(NativeContext& c) {
    const std::string_view s = c.text(1);
    // The cast keeps bytes above 127 positive. An empty text answers 0, the same as a text that
    // starts with Chr(0).
    return Value::number(s.empty() ? 0 : static_cast<unsigned char>(s[0]));
}

// Str(n [, len [, dec]]): right-aligned in len (10), dec decimals (0 for whole numbers,
// DECIMALS otherwise); len asterisks when it does not fit.
Value str(NativeContext& c) {
    const double d = c.number(1);
    const bool whole = d == std::trunc(d);
    int decimals = 0;
    if (c.isGiven(3)) {
        decimals = static_cast<int>(wholeArgument(c.number(3), 0, 100));
    } else if (!whole) {
        const Value& set = c.rt().settings[kSetDecimals];
        // 2 decimals stand in when the setting holds no number.
        decimals = set.isNumber() ? static_cast<int>(wholeArgument(set.asNumber(), 0, 100)) : 2;
    }
    std::size_t width = 10;
    if (c.isGiven(2)) {
        width = countArgument(c.number(2));
        c.checkTextLength(static_cast<double>(width));
    }
    const std::string digits = fixedText(d, decimals);
    // Compares the finished text, after rounding to the decimals: Str(12345, 3) gives "***".
    if (digits.size() > width) return c.newText(std::string(width, '*'));
    return c.newText(std::string(width - digits.size(), ' ') + digits);
}

// Val(c): the leading number of the text (blanks skipped), 0 when none.
Value val(NativeContext& c) {
    const std::string_view s = c.text(1);
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    // Collects only a sign, digits and one point, so strtod never sees an exponent or a word such
    // as "inf": "1e5" gives 1 and "1.2.3" gives 1.2.
    std::string num;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) num += s[i++];
    bool digits = false, dot = false;
    while (i < s.size()) {
        if (s[i] >= '0' && s[i] <= '9') {
            num += s[i];
            digits = true;
        } else if (s[i] == '.' && !dot) {
            num += '.';
            dot = true;
        } else {
            break;
        }
        ++i;
    }
    // A lone sign or point holds no digit and counts as no number.
    if (!digits) return Value::number(0);
    return Value::number(std::strtod(num.c_str(), nullptr));
}

}  // namespace

void addTextBuiltins(NativeTable& t) {
    t.add("LEN", len);
    t.add("SUBSTR", subStr);
    t.add("LEFT", left);
    t.add("RIGHT", right);
    t.add("UPPER", upper);
    t.add("LOWER", lower);
    t.add("TRIM", trim);
    t.add("RTRIM", trim);
    t.add("LTRIM", ltrim);
    t.add("ALLTRIM", allTrim);
    t.add("AT", at);
    t.add("RAT", rat);
    t.add("REPLICATE", replicate);
    t.add("SPACE", space);
    t.add("PADL", padL);
    t.add("PADR", padR);
    t.add("PADC", padC);
    t.add("STRTRAN", strTran);
    t.add("CHR", chr);
    t.add("ASC", asc);
    t.add("STR", str);
    t.add("VAL", val);
}

}  // namespace tvx
