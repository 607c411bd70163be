// Built-in functions: the native-function interface of the Tervix runtime.
//
// ===========================================================================================
// HOW TO ADD A BUILT-IN FUNCTION
// ===========================================================================================
//
// 1. Pick the group file in tervix/builtins/: text.cpp, number.cpp, date.cpp, array.cpp,
//    values.cpp, program.cpp, files.cpp. Each has one registration function declared below
//    (addTextBuiltins, ...) that builtins.cpp calls at start. A new group: declare its
//    function here and call it from registerBuiltins in builtins.cpp.
//
// 2. Write the function, `Value name(NativeContext& c)`, in the group file's anonymous
//    namespace:
//
//        // Left(c, n): the first n characters of c.
//        Value left(NativeContext& c) {
//            const std::string_view s = c.text(1);        // raises "argument error" if no text
//            const double n = c.number(2);
//            if (n <= 0) return c.newText("");
//            return c.newText(s.substr(0, static_cast<std::size_t>(std::min<double>(n,
//            s.size()))));
//        }
//
//    and register it under its name in the group's function (names ignore case; write them
//    upper case):
//
//        void addTextBuiltins(NativeTable& t) {
//            t.add("LEFT", left);
//        }
//
// 3. Arguments are 1-based: c.count() is how many were passed, c.arg(n) is argument n (NIL
//    past the end; an omitted argument `f(, x)` is NIL too). Typed readers raise the
//    language's "argument error" (genCode 1, operation = the function's name, args = all
//    arguments) when the argument has another type:
//        c.number(n)  c.text(n)  c.logical(n)  c.date(n)  c.array(n)  c.block(n)
//    and the ...Or(n, default) forms answer the default when the argument is NIL.
//    c.isGiven(n) is true when the argument is passed and not NIL.
//
// 4. The answer is the returned Value: Value::nil(), Value::logical(b), Value::number(d),
//    Value::date(dayNumber), c.newText(s), c.newArray(n) (elements NIL; fill
//    array->items), or any argument value as it is (arrays are references: answering or
//    changing c.array(1)->items changes the caller's array).
//
// 5. Errors: c.argError() raises "argument error" for this function; c.raise(code,
//    description) raises any kind (errors.h lists ErrorCode and the genCodes); c.raise(error)
//    gives every field (description, operation, subSystem, genCode, args). They throw a C++
//    exception the VM turns into the Tervix error; never catch it in a built-in. Sizes:
//    c.newText refuses texts longer than rt.maxText and c.newArray arrays longer than
//    rt.maxArray with the "size limit exceeded" error; check computed sizes with
//    c.checkTextLength(n) / c.checkArrayLength(n) BEFORE building them (Replicate,
//    Space, PadL, Array, ASize, ...), so an absurd size is an error, never a crash.
//
// 6. Calling back into Tervix code (a code block, e.g. AEval, ASort, AScan with a block):
//        Value r = c.call(block, {element, Value::number(i)});
//    Missing block arguments are NIL, extra ones ignored. An error inside propagates by
//    itself (do not catch it).
//
// 7. THE COLLECTOR RULE. Collection happens only at safe points inside Tervix code (a
//    statement's start, a block's entry), never inside a built-in except while it is inside
//    c.call(...). So: values you read from arguments stay alive (the arguments are on the
//    VM stack for the whole call). A NEW value you made (newText, newArray) and hold only in
//    a C++ variable while you call c.call(...) must be pinned first:
//        Value out = c.newArray(n);
//        auto keep = c.pin(out);          // `out` is a root until `keep` goes away
//        for (...) out.asArray()->items[i] = c.call(block, {...});
//    Likewise a std::string_view from c.text(n) stays valid during the call (the argument
//    keeps its text alive). Never keep Values in static or global C++ variables.
//
// 8. Settings (Set()): c.rt().settings[kSetDecimals] etc. (runtime.h). Output: c.rt().writeOut(s).
//    Display texts: displayText(c.rt(), v) and numberText(d) (display.h). Dates:
//    dayNumber, civilDate, formatDate, parseDate (display.h).
// ===========================================================================================
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "tervix/errors.h"
#include "tervix/heap.h"
#include "tervix/runtime.h"
#include "tervix/value.h"

namespace tvx {

class NativeContext {
public:
    NativeContext(Thread& th, Value* args, std::uint32_t count, const std::string& name)
        : th_(th), args_(args), count_(count), name_(name) {}

    Runtime& rt() const { return th_.rt; }
    Thread& thread() const { return th_; }
    const std::string& name() const { return name_; }  // upper case

    std::uint32_t count() const { return count_; }
    const Value& arg(std::uint32_t n) const { return n >= 1 && n <= count_ ? args_[n - 1] : nil_; }
    Value& argRef(std::uint32_t n) { return n >= 1 && n <= count_ ? args_[n - 1] : scratch_; }
    bool isGiven(std::uint32_t n) const { return !arg(n).isNil(); }

    double number(std::uint32_t n) const;
    std::string_view text(std::uint32_t n) const;
    bool logical(std::uint32_t n) const;
    std::int64_t date(std::uint32_t n) const;
    ArrayObj* array(std::uint32_t n) const;
    const Value& block(std::uint32_t n) const;

    double numberOr(std::uint32_t n, double d) const { return isGiven(n) ? number(n) : d; }
    std::string_view textOr(std::uint32_t n, std::string_view d) const {
        return isGiven(n) ? text(n) : d;
    }
    bool logicalOr(std::uint32_t n, bool d) const { return isGiven(n) ? logical(n) : d; }

    Value newText(std::string_view s) const;
    Value newArray(std::size_t n) const;
    void checkTextLength(double n) const;
    void checkArrayLength(double n) const;

    [[noreturn]] void argError() const;
    [[noreturn]] void raise(ErrorCode code, const std::string& description) const;
    [[noreturn]] void raise(const ErrorSpec& error) const;
    // An array of this call's arguments (for an error's args).
    Value argsArray() const;

    Value call(const Value& callee, std::initializer_list<Value> args) const;
    Value call(const Value& callee, const Value* args, std::uint32_t n) const;
    Heap::Pin pin(const Value& v) const { return Heap::Pin(th_.rt.heap, v); }

private:
    Thread& th_;
    Value* args_;
    std::uint32_t count_;
    const std::string& name_;
    Value nil_;
    Value scratch_;
};

// Whole-number arguments: every count, position, width and number of decimals a built-in
// takes goes through these, so that NaN, the infinities and huge values land soundly instead
// of being cast out of range. NaN is read as 0, as a count left out is.
inline constexpr std::int64_t kHugeCount = std::int64_t{1} << 53;  // beyond every size limit
// The number cut toward zero and clamped to [lo, hi] (NaN as 0, then clamped).
std::int64_t wholeArgument(double d, std::int64_t lo, std::int64_t hi);
// A count or width: negative and NaN are 0, anything above kHugeCount is kHugeCount (the size
// checks then refuse it).
std::size_t countArgument(double d);

// Registers built-ins by name.
class NativeTable {
public:
    explicit NativeTable(Runtime& rt) : rt_(rt) {}
    void add(std::string_view name, NativeFn fn);

private:
    Runtime& rt_;
};

// Called once when a runtime starts.
void registerBuiltins(Runtime& rt);

// The groups (one per file of tervix/builtins/).
void addTextBuiltins(NativeTable& t);
void addNumberBuiltins(NativeTable& t);
void addDateBuiltins(NativeTable& t);
void addArrayBuiltins(NativeTable& t);
void addValueBuiltins(NativeTable& t);
void addProgramBuiltins(NativeTable& t);
void addFileBuiltins(NativeTable& t);

// Eval is also recognised by the VM, which runs `Eval(block, ...)` without a native frame.
Value nativeEval(NativeContext& c);

}  // namespace tvx
