// Values as one line of text.
#include "tools/orldbg/cli/value_format.h"

#include <algorithm>
#include <cstdio>

namespace orldbg::cli {

namespace {

// Turns a debugger variable into one line of text, opening arrays and objects by one level.
// formatValue reads the children through arrayElements or readElements and writes them with
// formatShortValue, which reads no children itself; this keeps nested or cyclic data from
// recursing. A variable that is not valid, or whose display style is not the default, goes to
// formatShortValue at once. A style set by applyDisplayStyle therefore has to be in place before
// the value is formatted.
bool isDefaultStyle(const orl::DBGVariable& variable) {
    return variable.getRepresentation()->style == orl::DEBUG_STYLE_DEFAULT;
}

// The total is the length of the whole array, while elements holds just the part that was read.
// Ten read out of 25 end in ", ..."; none read out of 25 gives "..." alone, which keeps a failed
// read apart from an empty array.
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
        // Compares before counting up, so ten members are shown in full and an eleventh is
        // replaced by the dots.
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

std::string quotedText(const std::string& text) {
    // Control characters are written as escapes, so that a value stays on its line; a very
    // long text is cut, with its length said.
    std::string quoted = "\"";
    // The limit counts characters of the original text, not of the escaped one: a text of 600
    // shows 500 and then says 600 characters.
    const std::size_t shown = std::min(text.size(), kLongestText);
    for (std::size_t i = 0; i < shown; ++i) {
        // Where char is signed, a byte from 0x80 up would be negative and pass the test for
        // control characters; as unsigned it is copied unchanged.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            quoted += "\\n";
        } else if (c == '\r') {
            quoted += "\\r";
        } else if (c == '\t') {
            quoted += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            quoted += escape;
        } else {
            quoted += static_cast<char>(c);
        }
    }
    quoted += "\"";
    if (shown < text.size()) quoted += "... (" + std::to_string(text.size()) + " characters)";
    return quoted;
}

void adoptApplication(const orl::DBGVariable& parent,
                      std::optional<orl::VariableVector>& children) {
    // The variables of the variable windows carry the program's handle but no owner, and
    // their elements and members take the owner only: without the handle a nested array or
    // object could not be read further. They get the parent's.
    if (!children) return;
    // A child that already has a handle keeps it, and null entries are passed over.
    for (const orl::VariablePtr& child : *children)
        if (child && child->getAppHandle().asNumber() == 0)
            child->setAppHandle(parent.getAppHandle());
}

std::optional<orl::VariableVector> readElements(orl::DBGVariable& variable) {
    std::optional<orl::VariableVector> children = variable.getElements();
    adoptApplication(variable, children);
    return children;
}

std::optional<orl::VariableVector> arrayElements(orl::DBGVariable& array, long first, long count) {
    // The variable's own range is set for the read and put back.
    const auto& representation = array.getRepresentation();
    // Both numbers are copied before setRange, since representation refers to the variable's own
    // settings, which that call changes.
    const long oldStart = representation->startPos;
    const long oldLength = representation->len;
    array.setRange(first, count);
    std::optional<orl::VariableVector> elements = readElements(array);
    representation->startPos = oldStart;
    representation->len = oldLength;
    return elements;
}

std::string formatShortValue(const orl::DBGVariable& variable) {
    const orl::Value text = variable.getValueStr();
    // Both cases give the same words, so callers can put the result into a line without a check of
    // their own.
    if (!variable.getValid() || !text.isString()) return "(not available)";
    const std::string letter = variable.getDataType().asString();
    // The quotes and escapes belong to the default style; in another style the text is taken as
    // the library gives it.
    if (letter == "C" && isDefaultStyle(variable)) return quotedText(text.asString());
    return text.asString();
}

std::string formatValue(orl::DBGVariable& variable) {
    const std::string letter = variable.getDataType().asString();
    // A chosen style takes precedence over opening: an array or object in such a style is shown by
    // its short text.
    if (!variable.getValid() || !isDefaultStyle(variable)) return formatShortValue(variable);
    if (letter == "A") {
        auto* array = dynamic_cast<orl::DBGArrayVariable*>(&variable);
        if (!array) return formatShortValue(variable);
        const long length = array->getLength();
        if (length < 0) return formatShortValue(variable);
        // An empty array is answered without a read. Otherwise at most ten elements are fetched,
        // however long the array is, and the full length goes to elementsText for the dots.
        const std::optional<orl::VariableVector> elements =
            length == 0 ? orl::VariableVector{}
                        : arrayElements(*array, 1, std::min(length, kInlineElements));
        return "{" + elementsText(elements.value_or(orl::VariableVector{}), length) + "}";
    }
    if (letter == "O") {
        const std::string head = formatShortValue(variable);
        const std::optional<orl::VariableVector> members = readElements(variable);
        // An object whose members cannot be read looks the same as one without members: its short
        // text, with no braces.
        if (!members || members->empty()) return head;
        return head + " {" + memberText(*members) + "}";
    }
    return formatShortValue(variable);
}

bool applyDisplayStyle(orl::DBGVariable& variable, const std::string& modifier) {
    static const std::pair<const char*, const char*> kStyles[] = {
        {"x", "DEBUG_STYLE_HEXADECIMAL"},
        {"b", "DEBUG_STYLE_BIT"},
        {"d", "DEBUG_STYLE_DECOMPOSED"},
        {"l", "DEBUG_STYLE_LOCALIZED"},
    };
    std::string wanted;
    for (const auto& [letter, name] : kStyles)
        if (modifier == letter) wanted = name;
    // An unknown modifier ends here, before the variable is asked or changed.
    if (wanted.empty()) return false;
    const orl::Value styles = variable.getDisplayStyles();
    for (std::size_t i = 1; i <= styles.len(); ++i) {
        if (styles.at(i).asString() == wanted) {
            // The style is set by its position in this variable's own list, counted from 1, so the
            // number must be looked up per variable: a wanted name in third place sets 3.
            variable.setVarStyleIndex(static_cast<double>(i));
            return true;
        }
    }
    return false;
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
