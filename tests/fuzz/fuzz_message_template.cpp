// Fuzz target: breakpoint message templates. The first piece of the input is the template
// handed to PARSEMSGSTRING; the later pieces are the debuggee's answers to the embedded
// expressions, in order. The expansion is checked against the template's own structure:
// literal text kept, "%%" as one "%", every expression sent once and replaced by its answer.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_kernel.h"
#include "fuzz_support.h"
#include "orldapi/session/message_template.h"

namespace {

using namespace orl;
using namespace orl::fuzz;

// The template taken apart: the literal pieces around the expressions (one more than there
// are expressions) and the expressions, or unbalanced when a "%" has no partner.
struct Shape {
    std::vector<std::string> literals{""};
    std::vector<std::string> expressions;
    bool balanced = true;
};

Shape shapeOf(const std::string& text) {
    Shape shape;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            shape.literals.back() += text[i];
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '%') {
            shape.literals.back() += '%';
            ++i;
            continue;
        }
        const std::size_t end = text.find('%', i + 1);
        if (end == std::string::npos) {
            shape.balanced = false;
            return shape;
        }
        shape.expressions.push_back(text.substr(i + 1, end - i - 1));
        shape.literals.emplace_back();
        i = end;
    }
    return shape;
}

// What one answer of the debuggee stands for in the message: the value text of a typed
// answer, or the description of an error in parentheses.
std::string expansionOf(const Value& answer) {
    const std::string text = answer.asString();
    const std::size_t marker = text.find(std::string(kErrorMarker) + " ");
    if (marker != std::string::npos) {
        const std::size_t at = marker + std::strlen(kErrorPrefix);
        return "(" + (at < text.size() ? text.substr(at) : std::string()) + ")";
    }
    return text.size() > 3 ? text.substr(3) : std::string();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> pieces = splitAt(inputText(data, size), kPieceSeparator);
    const std::string messageTemplate = pieces.front();
    const std::vector<std::string> answers(pieces.begin() + 1, pieces.end());
    FuzzScope scope(answers);

    const std::string message = PARSEMSGSTRING(messageTemplate);
    const Shape shape = shapeOf(messageTemplate);
    FUZZ_CHECK(scope.kernel().macroTexts == shape.expressions,
               "each complete expression is sent once, in order: " + messageTemplate);
    if (!shape.balanced) {
        FUZZ_CHECK(message == kInvalidBreakpointMessage, message);
        return 0;
    }
    // Replays the answers the kernel gave, in the same order.
    FuzzKernel replay(answers);
    std::string expected = shape.literals.front();
    for (std::size_t i = 0; i < shape.expressions.size(); ++i)
        expected +=
            expansionOf(replay._DBGEXECUTEMACRO(shape.expressions[i])) + shape.literals[i + 1];
    FUZZ_CHECK(message == expected,
               "template " + messageTemplate + " gave " + message + " instead of " + expected);
    return 0;
}
