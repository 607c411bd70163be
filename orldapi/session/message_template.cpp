// Breakpoint message templates: the expansion of "%expression%" and "%%".
#include "orldapi/session/message_template.h"

#include <cstring>

#include "orldapi/session/kernel.h"

namespace orl {
namespace {

constexpr char kDelimiter = '%';
// Characters before the value in a typed value text ("N: 42").
constexpr std::size_t kTypedValueStart = 3;

// The text from a 0-based position on; "" when the text is shorter.
std::string textFrom(const std::string& text, std::size_t position) {
    return position < text.size() ? text.substr(position) : std::string();
}

// What one embedded expression expands to. The error description is read where the
// kernel's error text puts it: right after "oError:description : ", counted from the
// start of the marker wherever the marker stands in the answer.
std::string expandExpression(const std::string& expression) {
    const std::string answer = debugKernel()->_DBGEXECUTEMACRO(expression).asString();
    const auto marker = answer.find(std::string(kErrorMarker) + " ");
    if (marker != std::string::npos)
        return "(" + textFrom(answer, marker + std::strlen(kErrorPrefix)) + ")";
    return textFrom(answer, kTypedValueStart);
}

std::string expand(const std::string& messageTemplate) {
    std::string result;
    std::string rest = messageTemplate;
    bool insideExpression = false;
    for (auto p = rest.find(kDelimiter); p != std::string::npos; p = rest.find(kDelimiter)) {
        if (!insideExpression && p + 1 < rest.size() && rest[p + 1] == kDelimiter) {
            result += rest.substr(0, p + 1);  // the text before and one "%"
            rest.erase(0, p + 2);
        } else if (!insideExpression) {
            result += rest.substr(0, p);
            rest.erase(0, p + 1);
            insideExpression = true;
        } else {
            result += expandExpression(rest.substr(0, p));
            rest.erase(0, p + 1);
            insideExpression = false;
        }
    }
    if (insideExpression) return kInvalidBreakpointMessage;
    return result + rest;
}

}  // namespace

std::string PARSEMSGSTRING(const Value& messageTemplate) {
    if (!messageTemplate.isString()) return kInvalidBreakpointMessage;
    try {
        return expand(messageTemplate.asString());
    } catch (...) {
        // A failure inside the library leaves the message unexpandable (a kernel's own
        // exceptions never get here: its guard answers for it).
        return kInvalidBreakpointMessage;
    }
}

}  // namespace orl
