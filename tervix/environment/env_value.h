// The neutral values of the environment tables (settings and locale entries) and their
// errors. The runtime maps them to and from its own values: NIL, a logical, a number, a text.
#pragma once

#include <optional>
#include <string>
#include <variant>

namespace tvx::env {

using EnvValue = std::variant<std::monostate, bool, double, std::string>;

inline bool isNil(const EnvValue& v) { return std::holds_alternative<std::monostate>(v); }

// Failures of Set() and SetLocale(): genCode 1 "argument error" (a value of the wrong type
// for a setting the runtime uses) and 2 "bound error" (no setting of that number), as the
// language's own errors number them.
struct EnvError {
    int genCode = 1;
    std::string description;
    std::string operation;
    std::string subSystem = "BASE";
};

// What setting a value answers: the former value, or why nothing was set.
struct SetOutcome {
    EnvValue former;
    std::optional<EnvError> error;
    bool ok() const { return !error.has_value(); }
};

}  // namespace tvx::env
