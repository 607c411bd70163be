// The native-function interface (builtins.h) and the registration of every group.
#include "tervix/builtins/builtins.h"

#include <cmath>

#include "tervix/builtins/environment_state.h"
#include "tervix/vm.h"

namespace tvx {

namespace {

bool isNumberArg(const Value& v) { return v.isNumber(); }

}  // namespace

std::int64_t wholeArgument(double d, std::int64_t lo, std::int64_t hi) {
    if (std::isnan(d)) d = 0;
    if (d <= static_cast<double>(lo)) return lo;
    if (d >= static_cast<double>(hi)) return hi;
    return static_cast<std::int64_t>(std::trunc(d));
}

std::size_t countArgument(double d) {
    return static_cast<std::size_t>(wholeArgument(d, 0, kHugeCount));
}

// Positions are 1-based. This and the typed readers below rely on argError not returning:
// otherwise the value would be read as a type it does not have.
double NativeContext::number(std::uint32_t n) const {
    const Value& v = arg(n);
    if (!isNumberArg(v)) argError();
    return v.asNumber();
}

// The view owns no characters, so it must not outlive the argument's text.
std::string_view NativeContext::text(std::uint32_t n) const {
    const Value& v = arg(n);
    if (!v.isText()) argError();
    return v.text();
}

bool NativeContext::logical(std::uint32_t n) const {
    const Value& v = arg(n);
    if (!v.isLogical()) argError();
    return v.asLogical();
}

std::int64_t NativeContext::date(std::uint32_t n) const {
    const Value& v = arg(n);
    if (!v.isDate()) argError();
    return v.asDate();
}

ArrayObj* NativeContext::array(std::uint32_t n) const {
    const Value& v = arg(n);
    if (!v.isArray()) argError();
    return v.asArray();
}

const Value& NativeContext::block(std::uint32_t n) const {
    const Value& v = arg(n);
    if (!v.isBlock()) argError();
    return v;
}

// Takes a double so that a computed size can be tested before it is converted to an integer. A
// size equal to the limit passes, and so does NaN, which compares false.
void NativeContext::checkTextLength(double n) const {
    if (n > static_cast<double>(th_.rt.maxText)) {
        ErrorSpec s;
        s.code = ErrorCode::Limit;
        s.description = "size limit exceeded";
        s.operation = name_;
        raise(s);
    }
}

void NativeContext::checkArrayLength(double n) const {
    if (n > static_cast<double>(th_.rt.maxArray)) {
        ErrorSpec s;
        s.code = ErrorCode::Limit;
        s.description = "size limit exceeded";
        s.operation = name_;
        raise(s);
    }
}

Value NativeContext::newText(std::string_view s) const {
    checkTextLength(static_cast<double>(s.size()));
    return th_.rt.makeText(s);
}

// The limit is tested before anything is allocated. The array comes back unpinned; makeDims and
// asort pin theirs before they go on.
Value NativeContext::newArray(std::size_t n) const {
    checkArrayLength(static_cast<double>(n));
    Value a = th_.rt.makeArray(n);
    th_.rt.heap.account(n * sizeof(Value));
    return a;
}

// Uses makeArray directly, so that no limit check can raise a second error while argError or raise
// is building the first.
Value NativeContext::argsArray() const {
    Value a = th_.rt.makeArray(count_);
    for (std::uint32_t i = 0; i < count_; ++i) a.asArray()->items[i] = args_[i];
    return a;
}

void NativeContext::argError() const {
    ErrorSpec s;
    s.code = ErrorCode::Argument;
    s.description = "argument error";
    s.operation = name_;
    s.args = argsArray();
    tvx::raise(th_, s);
}

void NativeContext::raise(ErrorCode code, const std::string& description) const {
    ErrorSpec s;
    s.code = code;
    s.description = description;
    s.operation = name_;
    s.args = argsArray();
    tvx::raise(th_, s);
}

// Passes the error on as it is: operation and args must already be filled in by the caller where
// they are wanted.
void NativeContext::raise(const ErrorSpec& error) const { tvx::raise(th_, error); }

// The list's elements live until the call expression ends, so the pointer stays valid while
// callValue runs.
Value NativeContext::call(const Value& callee, std::initializer_list<Value> args) const {
    return callValue(th_, callee, args.begin(), static_cast<std::uint32_t>(args.size()));
}

Value NativeContext::call(const Value& callee, const Value* args, std::uint32_t n) const {
    return callValue(th_, callee, args, n);
}

void NativeTable::add(std::string_view name, NativeFn fn) { rt_.intern(name)->native = fn; }

// Eval(b, x, y) has count 3 and passes two arguments, starting at the address of argument 2; this
// needs the arguments to lie side by side. With the block alone, argument 2 is not touched.
Value nativeEval(NativeContext& c) {
    const Value& b = c.block(1);
    const Value* args = c.count() > 1 ? &c.arg(2) : nullptr;
    return c.call(b, args, c.count() > 1 ? c.count() - 1 : 0);
}

// The table can be a local object because add stores each function in the runtime's interned name,
// not in the table.
void registerBuiltins(Runtime& rt) {
    NativeTable t(rt);
    t.add("EVAL", nativeEval);
    addTextBuiltins(t);
    addNumberBuiltins(t);
    addDateBuiltins(t);
    addArrayBuiltins(t);
    addValueBuiltins(t);
    addProgramBuiltins(t);
    addFileBuiltins(t);
    // Work areas, Set, SetLocale and Memory (their SET checks the settings the runtime uses).
    addTableBuiltins(t);
    addEnvironmentBuiltins(t);
}

}  // namespace tvx
