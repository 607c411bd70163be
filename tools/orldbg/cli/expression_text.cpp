#include "tools/orldbg/cli/expression_text.h"

#include <cctype>

namespace orldbg::cli {

namespace {

// Whether the character before a `[` ends an operand: then the `[` indexes, else it opens a
// text that runs to the next `]`.
bool endsOperand(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == ')' || c == ']' ||
           c == '}' || c == '.' || c == '"' || c == '\'';
}

}  // namespace

std::string withoutTrailingComment(const std::string& expression) {
    char before = '\0';  // the last character that is not blank, outside of comments
    for (std::size_t i = 0; i < expression.size(); ++i) {
        const char c = expression[i];
        const char next = i + 1 < expression.size() ? expression[i + 1] : '\0';
        if (c == '"' || c == '\'' || (c == '[' && !endsOperand(before))) {
            const char close = c == '[' ? ']' : c;
            const std::size_t end = expression.find(close, i + 1);
            if (end == std::string::npos) return expression;  // an open text: left as it is
            i = end;
            before = close;
            continue;
        }
        if (c == '/' && next == '*') {
            const std::size_t end = expression.find("*/", i + 2);
            if (end == std::string::npos) return expression;
            i = end + 1;
            continue;
        }
        if ((c == '/' && next == '/') || (c == '&' && next == '&')) {
            std::size_t end = i;
            while (end > 0 && std::isspace(static_cast<unsigned char>(expression[end - 1]))) --end;
            return expression.substr(0, end);
        }
        if (!std::isspace(static_cast<unsigned char>(c))) before = c;
    }
    return expression;
}

}  // namespace orldbg::cli
