// Kernel variable records, handle texts, the evaluation wrapper, the array text reader, the
// argument-list writer and the literal writer for values sent to the debuggee.
#include "orldapi/variables/records.h"

#include <algorithm>
#include <cctype>
#include <unordered_set>
#include <vector>

#include "orldapi/core/error.h"
#include "orldapi/core/value_text.h"
#include "orldapi/session/kernel.h"
#include "orldapi/util/number_conversions.h"

namespace orl {
namespace {

constexpr const char* kHandleMarker = "\\$HANDLE";
constexpr std::size_t kMarkerLength = 8;
constexpr std::size_t kHandleDigits = 8;
// Deeper arrays have no literal (they could not come from a sensible argument anyway).
constexpr int kMaxLiteralDepth = 64;
// Arrays nested deeper in an array text are read as NIL, as the core reader does: a garbled
// text of many braces would otherwise build a chain of arrays too deep to free.
constexpr std::size_t kMaxArrayTextDepth = 256;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool isHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// Characters from 1-based position `from` on; "" past the end.
std::string from(const std::string& text, std::size_t position) {
    return position - 1 < text.size() ? text.substr(position - 1) : std::string();
}

// A fresh record for the evaluation wrapper: not valid yet, validity about to change.
Value freshEvaluationRecord() {
    Value data = Value::newArray(SD_LENGTH);
    data.set(SD_VALID, false);
    data.set(SD_CHANGED, CHG_VALIDITY);
    return data;
}

void storeError(Value& error, const std::string& description) {
    error = Value(std::make_shared<Error>(description));
}

// --- the array text reader ---

// A whole text that reads as a decimal number: sign, digits with at most one period,
// an optional exponent.
bool readsAsNumber(const std::string& text) {
    std::size_t pos = 0;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
    std::size_t digits = 0;
    bool period = false;
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            ++digits;
        } else if (c == '.' && !period) {
            period = true;
        } else {
            break;
        }
    }
    if (digits == 0) return false;
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        ++pos;
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
        std::size_t expDigits = 0;
        while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])))
            ++pos, ++expDigits;
        if (expDigits == 0) return false;
    }
    return pos == text.size();
}

// The value of an element text. Quoted elements ("C") keep their content exactly. Unquoted
// ones ("N", the reader's default) are read by what they hold: .T./.F. logicals, NIL, a
// number (fractions included); any other unquoted text is kept as text, as the core
// serialiser reads it. Other letters go through the text-to-value conversion.
Value elementValue(const std::string& text, const std::string& type) {
    if (type == "C") return textToValue(text, "C");
    if (type != "N") return textToValue(text, type);
    const std::string word = upper(text);
    if (word == ".T." || word == ".F.") return textToValue(word, "L");
    if (word == "NIL") return {};
    if (readsAsNumber(text)) return textToValue(text, "N");
    return text;
}

// The character that closes a text element opened by c ("...", '...', [...]); 0 when c
// opens none.
char closingDelimiter(char c) {
    switch (c) {
        case '"':
            return '"';
        case '\'':
            return '\'';
        case '[':
            return ']';
        default:
            return 0;
    }
}

// Appends the finished element to the array and starts the next one.
void takeElement(Value& array, std::string& text, std::string& type) {
    array.append(elementValue(text, type));
    text.clear();
    type = "N";
}

// --- the literal writer ---

// One quoted piece of a character literal, in a delimiter that the piece does not contain.
class LiteralPiece {
public:
    bool empty() const { return text_.empty(); }
    // Whether c can join the piece: some delimiter must stay free, and no piece holds a
    // backslash followed by "$", so no handle text can appear inside a literal.
    bool accepts(char c) const {
        if (c == '$' && !text_.empty() && text_.back() == '\\') return false;
        const bool bracket = !closingBracket_ && c != ']';
        const bool doubleQuote = !doubleQuote_ && c != '"';
        const bool singleQuote = !singleQuote_ && c != '\'';
        return bracket || doubleQuote || singleQuote;
    }
    void add(char c) {
        text_ += c;
        closingBracket_ = closingBracket_ || c == ']';
        doubleQuote_ = doubleQuote_ || c == '"';
        singleQuote_ = singleQuote_ || c == '\'';
    }
    std::string written() const {
        if (!closingBracket_) return "[" + text_ + "]";
        if (!doubleQuote_) return "\"" + text_ + "\"";
        return "'" + text_ + "'";
    }

private:
    std::string text_;
    bool closingBracket_ = false;
    bool doubleQuote_ = false;
    bool singleQuote_ = false;
};

std::string characterLiteral(const std::string& text) {
    if (text.empty()) return "[]";
    std::vector<std::string> pieces;
    LiteralPiece piece;
    const auto flush = [&] {
        if (!piece.empty()) pieces.push_back(piece.written());
        piece = LiteralPiece();
    };
    for (const char c : text) {
        const unsigned char code = static_cast<unsigned char>(c);
        // Control characters cannot stand inside a literal of a one-line expression.
        if (code < 32 || code == 127) {
            flush();
            pieces.push_back("Chr(" + numberToText(code) + ")");
            continue;
        }
        if (!piece.accepts(c)) flush();
        piece.add(c);
    }
    flush();
    std::string literal;
    for (const std::string& written : pieces) {
        if (!literal.empty()) literal += "+";
        literal += written;
    }
    return literal;
}

std::optional<std::string> literalOf(const Value& value, std::unordered_set<const Array*>& open,
                                     int depth) {
    switch (value.type()) {
        case Value::Type::Nil:
            return "NIL";
        case Value::Type::Logical:
            return std::string(value.asLogical() ? ".T." : ".F.");
        case Value::Type::Character:
            return characterLiteral(value.asString());
        case Value::Type::Date:
            return "SToD(\"" + valueToText(value) + "\")";
        case Value::Type::Numeric: {
            // NaN and the infinities have no literal.
            std::string text = numberToPlainText(value.asNumber());
            if (text.empty()) return std::nullopt;
            return text;
        }
        case Value::Type::Array: {
            const auto array = value.asArray();
            if (depth >= kMaxLiteralDepth || !open.insert(array.get()).second) return std::nullopt;
            std::string literal = "{";
            bool first = true;
            for (const Value& element : array->items()) {
                const auto written = literalOf(element, open, depth + 1);
                if (!written) return std::nullopt;
                if (!first) literal += ",";
                first = false;
                literal += *written;
            }
            open.erase(array.get());
            return literal + "}";
        }
        default:
            return std::nullopt;
    }
}

}  // namespace

std::string HANDLETOSTR(const Value& handle) { return kHandleMarker + INTTOHEXSTR(handle); }

Value _DBGSTRHANDLETONUM(const Value& handleText) {
    // Only hexadecimal digits after the marker name a handle; anything else (a garbled text,
    // more digits than a 32-bit handle has) names none and gives 0.
    if (!handleText.isString()) return 0;
    const std::string digits = trim(from(handleText.asString(), kMarkerLength + 1));
    if (digits.empty() || digits.size() > kHandleDigits) return 0;
    for (const char c : digits)
        if (!isHexDigit(c)) return 0;
    return HEXSTRTOINT(digits);
}

bool STRINGTODBGVARIABLE(const Value& recordText, VariablePtr& var) {
    if (!recordText.isString()) return false;
    const std::string& record = recordText.asString();
    if (record.find(kHandleMarker) == std::string::npos) return false;
    // The marker stands at the start; the handle's digits follow it.
    std::string text = from(record, kMarkerLength + 1);
    const Value handle = _DBGSTRHANDLETONUM(kHandleMarker + text.substr(0, kHandleDigits));
    text = trim(from(text, kHandleDigits + 1));
    // The kernel's token: everything before the first blank.
    if (const std::size_t blank = text.find(' '); blank != std::string::npos)
        text = trim(text.substr(blank));
    // The name: up to the first blank.
    std::string name;
    if (const std::size_t blank = text.find(' '); blank != std::string::npos) {
        name = trim(text.substr(0, blank + 1));
        text = trim(text.substr(blank));
    }
    // A record without a type letter describes no value: it is not read.
    if (text.empty()) return false;
    const std::string letter = text.substr(0, 1);
    const std::string valueText = trim(from(text, 3));

    // The variable is made as createVar makes it for the letter, from a record that holds
    // the name, the value text, the letter and the handle. So a record's variable shows its
    // value in every display style of its type, like the variables of lists and evaluations.
    Value data = Value::newArray(SD_LENGTH);
    data.set(SD_NAME, name);
    data.set(SD_VALUE_TEXT, valueText);
    data.set(SD_TYPE, letter);
    data.set(SD_STORAGE_TYPE, 0);
    data.set(SD_HANDLE, handle);
    var = DBGVariable::createVar(letter, nullptr, data);
    return true;
}

VariableVector STRINGARRAYTODBGVARARRAY(const Value& records, const Value& count,
                                        const Value& appHandle) {
    VariableVector variables;
    if (!records.isArray() || !count.isNumber()) return variables;
    // Never more records than the array holds, whatever the count says.
    const long long wanted = count.asInteger();
    const std::size_t last =
        wanted <= 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(wanted), records.len());
    for (std::size_t position = 1; position <= last; ++position) {
        VariablePtr variable;
        if (!STRINGTODBGVARIABLE(records.at(position), variable)) continue;
        variable->setAppHandle(appHandle);
        variables.push_back(variable);
    }
    return variables;
}

bool _DBGEXECUTEMACROSTR(const Value& text, Value& sysData, Value& error) {
    if (!sysData.isArray() || sysData.len() == 0) sysData = freshEvaluationRecord();
    // A short record is widened so that every field the wrapper writes exists.
    if (sysData.len() < SD_LENGTH) sysData.asArray()->resize(SD_LENGTH);
    const auto fail = [&](const std::string& description) {
        storeError(error, description);
        sysData.set(SD_VALID, false);
        sysData.set(SD_CHANGED, CHG_VALIDITY);
        return false;
    };
    if (!text.isString()) return fail("The expression is not a text");
    const Value answer = debugKernel()->_DBGEXECUTEMACRO(text);
    if (!answer.isString() || answer.asString().empty())
        return fail("The debug kernel gave no answer");
    const std::string& reply = answer.asString();
    if (reply.rfind(kErrorMarker, 0) == 0) return fail(from(reply, 22));

    // A typed value text: the letter, two separators, the value text.
    const std::string letter = reply.substr(0, 1);
    const std::string valueText = from(reply, 4);
    int flags = 0;
    const Value oldType = sysData.at(SD_TYPE);
    const Value oldText = sysData.at(SD_VALUE_TEXT);
    if (!oldType.isString() || oldType.asString() != letter) {
        sysData.set(SD_TYPE, letter);
        flags = CHG_VALUE | CHG_TYPE;
    } else if (!oldText.isString() || oldText.asString() != valueText) {
        flags = CHG_VALUE;
    }
    if (flags != 0) sysData.set(SD_VALUE_TEXT, valueText);
    if (!sysData.at(SD_VALID).isTrue()) {
        sysData.set(SD_VALID, true);
        flags |= CHG_VALIDITY;
    }
    sysData.set(SD_CHANGED, flags);
    return true;
}

bool _DBGEXECUTEMACROSTR(const Value& text, Value& sysData) {
    Value error;
    return _DBGEXECUTEMACROSTR(text, sysData, error);
}

Value CHARA2VAR(const Value& text, const Value&, const Value& target) {
    if (!text.isString() || text.asString().find('{') == std::string::npos) return target;
    // A given array is the one the outermost braces fill; any other third argument is
    // treated as omitted.
    Value result = target.isArray() ? target : Value{};
    std::vector<Value> open;  // the arrays whose braces are open, innermost last
    bool started = false;
    // Inside a text element: the character that closes it (a double or single quote, or the
    // "]" of square brackets, the delimiters the array text form writes); 0 outside.
    char quoted = 0;
    bool fresh = true;  // nothing of an element read since the last separator
    std::string element;
    std::string type = "N";
    std::size_t skipped = 0;  // open braces of an array nested too deep, stepped over
    for (const char c : text.asString()) {
        // Text before the opening brace belongs to no element.
        if (!started && c != '{') continue;
        if (skipped > 0) {
            if (quoted) {
                if (c == quoted) quoted = 0;
            } else if (const char closing = closingDelimiter(c)) {
                quoted = closing;
            } else if (c == '{') {
                ++skipped;
            } else if (c == '}') {
                --skipped;
            }
            continue;
        }
        // Inside quotes every character is content: blanks, periods, commas, braces.
        if (quoted) {
            if (c == quoted) {
                quoted = 0;
            } else {
                element += c;
            }
            continue;
        }
        if (c == '{') {
            if (!started) {
                started = true;
                if (result.isNil()) result = Value::array();
                open.push_back(result);
            } else if (open.size() >= kMaxArrayTextDepth) {
                open.back().append(Value{});
                skipped = 1;
            } else {
                const Value inner = Value::array();
                open.back().append(inner);
                open.push_back(inner);
            }
            element.clear();
            type = "N";
            fresh = true;
        } else if (c == '}') {
            if (!fresh) takeElement(open.back(), element, type);
            fresh = true;
            open.pop_back();
            // The outermost array is complete; what follows it is not read.
            if (open.empty()) break;
        } else if (const char closing = closingDelimiter(c)) {
            // Delimiters make a character element, also an empty one; adjacent delimited
            // pieces join into one element.
            quoted = closing;
            type = "C";
            fresh = false;
        } else if (c == ',') {
            if (!fresh) takeElement(open.back(), element, type);
            fresh = true;
        } else if (!isBlank(c)) {
            element += c;
            fresh = false;
        }
    }
    return result;
}

Value CHARA2VARADDELEM(Value& elementText, Value& elementType, Value& result, Value& levels) {
    const std::size_t depth = levels.isArray() ? levels.len() : 0;
    if (depth == 0) return result;
    levels.set(depth, levels.at(depth).asNumber() + 1);
    // The array at this depth is the last entry placed at every level above it.
    Value target = result;
    for (std::size_t level = 1; level < depth && target.isArray(); ++level) {
        const long long position = levels.at(level).asInteger();
        target = position > 0 ? target.at(static_cast<std::size_t>(position)) : Value{};
    }
    std::string text = elementText.isString() ? elementText.asString() : valueToText(elementText);
    std::string type = elementType.isString() ? elementType.asString() : std::string("N");
    if (target.isArray()) {
        takeElement(target, text, type);
    }
    elementText = "";
    elementType = "N";
    return result;
}

std::string ARRAYPARAM2STR(const Value& arguments) {
    std::string list;
    if (!arguments.isArray()) return list;
    bool first = true;
    for (const Value& argument : arguments.asArray()->items()) {
        if (!first) list += ",";
        first = false;
        // Texts are the callers' source texts. Any other value goes as its literal, so that
        // nothing it holds can leave it; one without a literal (an object, a code block) is
        // passed as NIL, the argument the debuggee would see for a value it cannot be sent.
        if (argument.isString()) {
            list += argument.asString();
        } else {
            list += toSourceLiteral(argument).value_or("NIL");
        }
    }
    return list;
}

std::optional<std::string> toSourceLiteral(const Value& value) {
    std::unordered_set<const Array*> open;
    return literalOf(value, open, 0);
}

}  // namespace orl
