// Hit conditions and log messages turned into breakpoint-record settings.
#include "tools/orldbg/dap/breakpoint_options.h"

#include <cctype>
#include <string_view>

namespace orldbg::dap {
namespace {

// Translates two editor options, working on their text alone and keeping no state.
// parseHitCondition removes the blanks, picks the operator by its prefix and needs the whole rest
// to be a number. messageTemplateOf goes through the message once from left to right and uses the
// blank removal just to recognise an empty expression.
std::string withoutBlanks(const std::string& text) {
    std::string out;
    for (const char c : text)
        if (!std::isspace(static_cast<unsigned char>(c))) out += c;
    return out;
}

// A whole number of at least 1 that fills `digits`.
std::optional<long> positiveNumber(std::string_view digits) {
    // Nine digits at most keep the value, and the N + 1 made for ">", within a 32-bit long.
    // Leading zeros count towards the nine.
    if (digits.empty() || digits.size() > 9) return std::nullopt;
    long value = 0;
    for (const char c : digits) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < 1) return std::nullopt;
    return value;
}

}  // namespace

// Blanks go before anything is compared, so "> = 3" reads as ">=3" and "1 0" as 10. An empty text
// reaches the form without an operator and fails there for want of digits.
std::optional<HitRules> parseHitCondition(const std::string& text) {
    const std::string compact = withoutBlanks(text);
    struct Form {
        std::string_view op;
        int kind;
    };
    // Longer operators first, so that ">=" is not read as ">".
    static constexpr Form kForms[] = {{">=", 0}, {"==", 1}, {"<=", 2}, {">", 3},
                                      {"<", 4},  {"=", 1},  {"%", 5},  {"", 0}};
    // The first operator that fits decides, and a bad number after it is not tried with another
    // form. The empty operator fits any text and so has to stay last; it makes "5" mean the same
    // as ">=5".
    for (const Form& form : kForms) {
        if (std::string_view(compact).substr(0, form.op.size()) != form.op) continue;
        const std::optional<long> n =
            positiveNumber(std::string_view(compact).substr(form.op.size()));
        if (!n) return std::nullopt;
        HitRules rules;
        switch (form.kind) {
            case 0:
                rules.firstHit = *n;
                break;
            case 1:
                rules.firstHit = *n;
                rules.lastHit = *n;
                break;
            case 2:
                rules.lastHit = *n;
                break;
            case 3:
                // ">3" becomes a first hit of 4; the last hit keeps its default of no limit.
                rules.firstHit = *n + 1;
                break;
            case 4:
                if (*n < 2) return std::nullopt;  // no hit comes before the first
                rules.lastHit = *n - 1;
                break;
            default:
                // "%3" sets both fields to 3, for stops at hits 3, 6, 9 and so on.
                rules.firstHit = *n;
                rules.everyNth = *n;
                break;
        }
        return rules;
    }
    return std::nullopt;
}

// For example, "n={n} 50%" becomes "n=%n% 50%%".
std::string messageTemplateOf(const std::string& logMessage) {
    std::string out;
    std::size_t pos = 0;
    while (pos < logMessage.size()) {
        const char c = logMessage[pos];
        if (c == '{') {
            // The nearest closing brace ends the expression; braces inside it are not paired.
            const std::size_t close = logMessage.find('}', pos + 1);
            if (close != std::string::npos) {
                const std::string expression = logMessage.substr(pos + 1, close - pos - 1);
                // "%" cannot stand inside a template expression; such a part stays text.
                if (expression.find('%') == std::string::npos &&
                    !withoutBlanks(expression).empty()) {
                    out += '%' + expression + '%';
                    pos = close + 1;
                    continue;
                }
            }
        }
        // Also reached for a brace part that was not taken as an expression: its characters are
        // copied one by one, so "{a%b}" comes out as "{a%%b}" and "{}" stays as it is.
        if (c == '%') out += '%';
        out += c;
        ++pos;
    }
    return out;
}

}  // namespace orldbg::dap
