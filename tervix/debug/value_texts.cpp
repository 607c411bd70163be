/*
 * Turns a program value into the type letter and text the debugger shows, and handle numbers into
 * fixed-width texts and back. valueText follows a reference once and then picks a form by type;
 * arrays go to arrayText, which calls itself for nested arrays and valueText for the other
 * elements. Nothing is kept between calls: the set of arrays being written lives for one valueText
 * call. valueText returns a text's characters unchanged, so a caller that builds a one-line record
 * applies recordSafe itself.
 */
#include "tervix/debug/value_texts.h"

#include <cstdio>
#include <unordered_set>

#include "tervix/display.h"
#include "tervix/object.h"

namespace tvx::debug {
namespace {

// Arrays are shown only as "Array Len=n" beyond a short text; a long one is cut here.
constexpr std::size_t kArrayTextLimit = 4096;
// Depth counts from 0, so arrays at depths 0 to 64 are written out and one at depth 65 becomes
// {...}. This bounds the recursion.
constexpr int kArrayDepthLimit = 64;

std::string dateText(std::int64_t day) {
    if (day == 0) return std::string(8, ' ');
    int y = 0, m = 0, d = 0;
    civilDate(day, y, m, d);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", y % 10000, m, d);
    return buf;
}

std::string quoted(std::string_view s) {
    if (s.find('"') == std::string_view::npos) return "\"" + std::string(s) + "\"";
    if (s.find('\'') == std::string_view::npos) return "'" + std::string(s) + "'";
    return "[" + std::string(s) + "]";
}

// Class names in upper case, as the program's own display and the procedure names write them.
std::string className(Runtime& rt, const Value& v) {
    if (v.isClass()) return v.cls ? v.cls->name : "";
    const InstanceObj* o = v.asInstance();
    // aux is a position in rt.classes plus one, with 0 for none: 3 names classes[2]. It takes
    // precedence over the object's own class.
    if (v.aux > 0 && v.aux - 1 < rt.classes.size()) return rt.classes[v.aux - 1]->name;
    return o->cls ? o->cls->name : "";
}

void arrayText(Runtime& rt, const Value& v, std::string& out,
               std::unordered_set<const ArrayObj*>& open, int depth) {
    const ArrayObj* a = v.asArray();
    // open holds the arrays from the outermost down to the one being written. Each is erased when
    // it is done, so an array that occurs twice side by side is written twice.
    if (open.count(a) || depth > kArrayDepthLimit) {
        out += "{...}";
        return;
    }
    open.insert(a);
    out += "{";
    for (std::size_t i = 0; i < a->items.size(); ++i) {
        if (i) out += ", ";
        // Tested before each element, so the text can pass the limit by what one element adds.
        if (out.size() > kArrayTextLimit) {
            out += "...";
            break;
        }
        const Value& e = a->items[i].isRef() ? a->items[i].asCell()->value : a->items[i];
        if (e.isText())
            out += quoted(e.text());
        else if (e.isArray())
            arrayText(rt, e, out, open, depth + 1);
        else
            out += valueText(rt, e);
    }
    out += "}";
    open.erase(a);
}

}  // namespace

char letterOf(const Value& v) { return typeLetter(v); }

std::string valueText(Runtime& rt, const Value& value) {
    const Value& v = value.isRef() ? value.asCell()->value : value;
    switch (v.type) {
        case Type::Nil:
        case Type::Ref:
            return "NIL";
        case Type::Logical:
            return v.asLogical() ? ".T." : ".F.";
        case Type::Number:
            return numberText(v.asNumber());
        case Type::Date:
            return dateText(v.asDate());
        case Type::Text:
            return std::string(v.text());
        case Type::Array: {
            std::string out;
            std::unordered_set<const ArrayObj*> open;
            arrayText(rt, v, out, open, 0);
            return out;
        }
        case Type::Object:
        case Type::Class:
            return className(rt, v);
        case Type::Block:
            return v.asBlock()->proto ? v.asBlock()->proto->sourceText : "";
    }
    return "NIL";
}

std::string typedText(Runtime& rt, const Value& v) {
    return std::string(1, letterOf(v)) + ": " + valueText(rt, v);
}

std::string handleText(std::uint32_t handle) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "\\$HANDLE%08X", handle);
    return buf;
}

std::uint32_t handleOfText(const std::string& text) {
    const std::size_t at = text.find("\\$HANDLE");
    // The marker is 8 characters and the number 8 hex digits, hence 16: "\$HANDLE0000001A" gives
    // 26.
    if (at == std::string::npos || text.size() < at + 16) return 0;
    std::uint32_t h = 0;
    for (std::size_t i = at + 8; i < at + 16; ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            return 0;
        h = h * 16 + static_cast<std::uint32_t>(digit);
    }
    return h;
}

std::string recordSafe(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 32) c = ' ';
    for (std::size_t at = text.find("\\$HANDLE"); at != std::string::npos;
         at = text.find("\\$HANDLE", at + 1))
        text[at] = '/';
    return text;
}

}  // namespace tvx::debug
