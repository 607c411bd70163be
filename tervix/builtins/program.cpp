// Program built-ins: ProcName, ProcLine, ErrorLevel, GetEnv, Sleep, Break, ErrorNew, IsDebug,
// ThreadObject, ClassObject.
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "tervix/builtins/builtins.h"
#include "tervix/debug/agent.h"
#include "tervix/text_util.h"
#include "tervix/threads.h"

namespace tvx {
namespace {

// The n-th visible frame from the top (macros and evaluations do not count), or null.
const Frame* visibleFrame(const Thread& th, double n) {
    const std::int64_t level = wholeArgument(n, -1, kHugeCount);
    if (level < 0 || level > static_cast<std::int64_t>(th.frames.size())) return nullptr;
    auto want = static_cast<std::size_t>(level);
    for (auto it = th.frames.rbegin(); it != th.frames.rend(); ++it) {
        if (it->proto->kind == ProtoKind::Expression) continue;
        if (want-- == 0) return &*it;
    }
    return nullptr;
}

Value procName(NativeContext& c) {
    const Frame* f = visibleFrame(c.thread(), c.numberOr(1, 0));
    if (!f) return c.newText("");
    return c.newText((f->proto->kind == ProtoKind::Block ? "(B)" : "") + f->proto->name);
}

Value procLine(NativeContext& c) {
    const Frame* f = visibleFrame(c.thread(), c.numberOr(1, 0));
    return Value::number(f ? f->line : 0);
}

// ErrorLevel([n]): the exit code; with n sets it and answers the former one.
Value errorLevel(NativeContext& c) {
    const int old = c.rt().errorLevel;
    if (c.isGiven(1)) {
        const double n = c.number(1);
        c.rt().errorLevel = static_cast<int>(wholeArgument(n, 0, 255));
    }
    return Value::number(old);
}

Value getEnv(NativeContext& c) {
    const std::string name(c.text(1));
    const char* v = std::getenv(name.c_str());
    return c.newText(v ? v : "");
}

Value sleepF(NativeContext& c) {
    const double s = c.numberOr(1, 0);
    c.rt().flushOut();
    // Other threads run meanwhile (even for Sleep(0)); a debugger's stop request wakes it.
    sleepUnlocked(c.thread(), s);
    return Value();
}

// Break([value]): leaves for the innermost RECOVER with the value.
Value breakF(NativeContext& c) {
    if (c.thread().handlers.empty())
        c.raise(ErrorCode::BreakOutside, "break outside of a sequence");
    RaisedError e;
    e.value = c.arg(1);
    e.isBreak = true;
    throw e;
}

Value errorNew(NativeContext& c) {
    ErrorSpec s;
    s.code = ErrorCode::Argument;
    Value e = makeErrorObject(c.rt(), s);
    // A fresh error object: every field empty, genCode 0.
    auto& slots = e.asInstance()->slots;
    slots[0] = c.newText("");
    slots[1] = c.newText("");
    slots[2] = c.newText("");
    slots[3] = Value::number(0);
    return e;
}

// IsDebug(53086035) switches the program's debug mode on and answers .T.; IsDebug() answers it.
Value isDebug(NativeContext& c) {
    if (c.arg(1).isNumber() && c.arg(1).asNumber() == 53086035) c.rt().debugMode = true;
    return Value::logical(c.rt().debugMode);
}

Value classObject(NativeContext& c) {
    const std::string_view name = c.text(1);
    Symbol* s = c.rt().find(name);
    if (!s || !s->cls) c.raise(ErrorCode::UndefinedFunction, "unknown class");
    return Value::classObject(s->cls);
}

// IIf(cond, a, b) and If(...): the compiler evaluates a call with three arguments inline, only
// the branch it answers; this native is reached only by the other calls. With another count
// of arguments it is an argument-count error that says how many the function takes; with
// three (the condition omitted, `IIf(, a, b)`) the condition must be logical as inline.
Value iif(NativeContext& c) {
    if (c.count() != 3) c.raise(ErrorCode::ArgumentCount, "wrong number of arguments (takes 3)");
    return c.logical(1) ? c.arg(2) : c.arg(3);
}

}  // namespace

void addProgramBuiltins(NativeTable& t) {
    t.add("PROCNAME", procName);
    t.add("PROCLINE", procLine);
    t.add("ERRORLEVEL", errorLevel);
    t.add("GETENV", getEnv);
    t.add("SLEEP", sleepF);
    t.add("BREAK", breakF);
    t.add("ERRORNEW", errorNew);
    t.add("ISDEBUG", isDebug);
    t.add("CLASSOBJECT", classObject);
    t.add("IIF", iif);
    t.add("IF", iif);
}

}  // namespace tvx
