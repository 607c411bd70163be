// Set(n [, value]), SetLocale(n [, value]) and Memory(n), and the program environment of a
// runtime.
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "tervix/builtins/environment_state.h"
#include "tervix/environment/memory.h"
#include "tervix/environment/settings.h"
#include "tervix/heap.h"
#include "tervix/object.h"

namespace tvx {

namespace {

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// A Tervix value as a neutral one; false when it is of no kind the tables hold.
bool toEnvValue(const Value& v, env::EnvValue& out) {
    if (v.isNil()) {
        out = std::monostate{};
    } else if (v.isLogical()) {
        out = v.asLogical();
    } else if (v.isNumber()) {
        out = v.asNumber();
    } else if (v.isText()) {
        out = std::string(v.text());
    } else {
        return false;
    }
    return true;
}

Value fromEnvValue(const NativeContext& c, const env::EnvValue& v) {
    switch (v.index()) {
        case 1:
            return Value::logical(std::get<bool>(v));
        case 2:
            return Value::number(std::get<double>(v));
        case 3:
            return c.newText(std::get<std::string>(v));
        default:
            return Value();
    }
}

// The entry number of argument 1: a number (a fraction is cut), a text of digits or a name
// of the table.
template <class NameToNumber>
std::int64_t entryNumber(const NativeContext& c, NameToNumber byName) {
    if (c.arg(1).isText()) {
        const std::string_view name = trimmed(c.text(1));
        const bool digits = !name.empty() && name.size() <= 9 &&
                            name.find_first_not_of("0123456789") == std::string_view::npos;
        return digits ? std::stoll(std::string(name)) : static_cast<std::int64_t>(byName(name));
    }
    const double n = c.number(1);
    if (!std::isfinite(n) || std::fabs(n) > 1e9) return 0;
    return static_cast<std::int64_t>(n);
}

[[noreturn]] void boundError(const NativeContext& c) {
    ErrorSpec s;
    s.code = ErrorCode::Bound;
    s.description = "bound error";
    s.operation = c.name();
    s.args = c.argsArray();
    c.raise(s);
}

// Set(n [, value]): setting n (a number, or a setting's name); with a value that is not
// NIL, sets it and answers the former value. The settings the runtime uses take only values
// of their kind ("argument error" otherwise); the others keep any value.
Value setF(NativeContext& c) {
    const std::int64_t n = entryNumber(c, [](std::string_view s) { return env::settingNumber(s); });
    if (!env::Settings::inRange(n)) boundError(c);
    Value& slot = c.rt().settings[static_cast<std::size_t>(n)];
    const Value former = slot;
    if (!c.isGiven(2)) return former;
    env::EnvValue v;
    const bool plain = toEnvValue(c.arg(2), v);
    const bool used = n == kSetExact || n == kSetDecimals || n == kSetDateFormat ||
                      n == kSetEpoch || n == kSetDefault || n == kSetDeleted || n == kSetCentury;
    if (!used) {
        slot = c.arg(2);
        return former;
    }
    if (!plain || env::normalizeSetting(n, v, c.name())) c.argError();
    slot = fromEnvValue(c, v);
    return former;
}

// SetLocale(n [, value]): locale entry n (a number or an entry's name); with a value that is
// not NIL, sets it (any value) and answers the former one.
Value setLocale(NativeContext& c) {
    const std::int64_t n = entryNumber(c, [](std::string_view s) { return env::localeNumber(s); });
    if (!env::LocaleTable::inRange(n)) boundError(c);
    env::LocaleTable& table = programEnvironment(c.rt()).locale;
    const Value former = fromEnvValue(c, table.get(static_cast<std::size_t>(n)));
    if (!c.isGiven(2)) return former;
    env::EnvValue v;
    if (!toEnvValue(c.arg(2), v)) c.argError();
    (void)table.set(n, v);
    return former;
}

// Memory(n): kilobytes of memory (or, for 5, open file handles) as the system reports them.
Value memoryF(NativeContext& c) {
    const double n = c.number(1);
    if (!std::isfinite(n)) return Value::number(0);
    return Value::number(env::memory(static_cast<std::int64_t>(n)));
}

}  // namespace

ProgramEnvironment& programEnvironment(Runtime& rt) {
    if (!rt.environment) rt.environment = std::make_unique<ProgramEnvironment>();
    return *rt.environment;
}

void addEnvironmentBuiltins(NativeTable& t) {
    t.add("SET", setF);
    t.add("SETLOCALE", setLocale);
    t.add("MEMORY", memoryF);
}

}  // namespace tvx
