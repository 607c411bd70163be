// What an editor's breakpoint options mean for the library's breakpoint record: the hit
// condition becomes the record's hit rules, a log message its message template.
#pragma once

#include <optional>
#include <string>

namespace orldbg::dap {

// The record's first hit that may stop, last hit that may stop (-1: no limit) and n-th rule.
struct HitRules {
    long firstHit = 1;
    long lastHit = -1;
    long everyNth = 1;
};

// "N" or ">= N": from the N-th hit on; "> N": after the N-th; "== N" (or "= N"): the N-th hit
// only; "% N": every N-th hit (N, 2N, ...); "< N" and "<= N": the hits before or up to N.
// Blanks anywhere are allowed; nullopt for anything else (N must be a whole number >= 1).
std::optional<HitRules> parseHitCondition(const std::string& text);

// A log message with "{expression}" parts becomes a message template with "%expression%"
// parts; a literal "%" is doubled. A "{" without its "}" is kept as text.
std::string messageTemplateOf(const std::string& logMessage);

}  // namespace orldbg::dap
