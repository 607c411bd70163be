// Set(n [, value]), SetLocale(n [, value]) and Memory(n), and the program environment of a
// runtime.
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "tervix/builtins/environment_state.h"
#include "tervix/environment/memory.h"
#include "tervix/environment/settings.h"
#include "tervix/heap.h"
#include "tervix/object.h"

namespace tvx {

namespace {

// Until the Runtime holds its environment as a member, each runtime is told apart by a
// number kept in a hidden variable of its own (a name no program can write, as it is no
// identifier), so a runtime made later at the same address never sees an earlier one's
// tables. An environment lives until the process ends; its tables are closed then.
constexpr const char* kEnvironmentTag = "__TVX$ENVIRONMENT";

struct Registry {
    std::mutex lock;  // runtimes of different threads of a test program
    std::unordered_map<std::uint64_t, std::unique_ptr<ProgramEnvironment>> environments;
    std::uint64_t next = 1;
};

Registry& registry() {
    static Registry r;
    return r;
}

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
    Registry& r = registry();
    Symbol* tag = rt.intern(kEnvironmentTag);
    const std::lock_guard<std::mutex> hold(r.lock);
    if (tag->publicCell == nullptr || !tag->publicCell->value.isNumber()) {
        const std::uint64_t id = r.next++;
        tag->publicCell = rt.makeCell(Value::number(static_cast<double>(id)));
        r.environments[id] = std::make_unique<ProgramEnvironment>();
    }
    const auto id = static_cast<std::uint64_t>(tag->publicCell->value.asNumber());
    std::unique_ptr<ProgramEnvironment>& env = r.environments[id];
    if (!env) env = std::make_unique<ProgramEnvironment>();
    return *env;
}

void addEnvironmentBuiltins(NativeTable& t) {
    t.add("SET", setF);
    t.add("SETLOCALE", setLocale);
    t.add("MEMORY", memoryF);
}

}  // namespace tvx
