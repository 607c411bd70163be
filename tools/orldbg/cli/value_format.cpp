// Values as one line of text.
#include "tools/orldbg/cli/value_format.h"

#include <cstdio>

namespace orldbg::cli {

namespace {

bool isDefaultStyle(const orl::DBGVariable& variable) {
    return variable.getRepresentation()->style == orl::DEBUG_STYLE_DEFAULT;
}

std::string elementsText(const orl::VariableVector& elements, long total) {
    std::string text;
    for (const orl::VariablePtr& element : elements) {
        if (!text.empty()) text += ", ";
        text += formatShortValue(*element);
    }
    if (total > static_cast<long>(elements.size())) {
        text += text.empty() ? "..." : ", ...";
    }
    return text;
}

std::string memberText(const orl::VariableVector& members) {
    std::string text;
    long shown = 0;
    for (const orl::VariablePtr& member : members) {
        if (shown++ == kInlineElements) {
            text += ", ...";
            break;
        }
        if (!text.empty()) text += ", ";
        text += member->getName().asString() + " = " + formatShortValue(*member);
    }
    return text;
}

}  // namespace

std::string formatShortValue(const orl::DBGVariable& variable) {
    const orl::Value text = variable.getValueStr();
    if (!variable.getValid() || !text.isString()) return "(not available)";
    const std::string letter = variable.getDataType().asString();
    if (letter == "C" && isDefaultStyle(variable)) return "\"" + text.asString() + "\"";
    return text.asString();
}

std::string formatValue(orl::DBGVariable& variable) {
    const std::string letter = variable.getDataType().asString();
    if (!variable.getValid() || !isDefaultStyle(variable)) return formatShortValue(variable);
    if (letter == "A") {
        auto* array = dynamic_cast<orl::DBGArrayVariable*>(&variable);
        if (!array) return formatShortValue(variable);
        const long length = array->getLength();
        if (length < 0) return formatShortValue(variable);
        // A copy of the variable fetches the first elements, so the variable's own range stays.
        const auto copy = std::dynamic_pointer_cast<orl::DBGVariable>(variable.deepCopy());
        if (!copy) return formatShortValue(variable);
        copy->setRange(1, std::min(length, kInlineElements));
        const std::optional<orl::VariableVector> elements =
            length == 0 ? orl::VariableVector{} : copy->getElements();
        return "{" + elementsText(elements.value_or(orl::VariableVector{}), length) + "}";
    }
    if (letter == "O") {
        const std::string head = formatShortValue(variable);
        const std::optional<orl::VariableVector> members = variable.getElements();
        if (!members || members->empty()) return head;
        return head + " {" + memberText(*members) + "}";
    }
    return formatShortValue(variable);
}

std::string formatNamed(orl::DBGVariable& variable) {
    return variable.getName().asString() + " = " + formatValue(variable);
}

std::string sourceListingLine(long number, const std::string& text, bool current) {
    char head[32];
    std::snprintf(head, sizeof head, "%s%4ld  ", current ? "=>" : "  ", number);
    return head + text;
}

}  // namespace orldbg::cli
