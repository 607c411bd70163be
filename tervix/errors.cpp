/*
 * Builds error objects, raises them as C++ exceptions and turns an uncaught one into report text.
 * defineErrorClass has to run before the rest, because makeErrorObject instantiates rt.errorClass
 * and the readers compare against it. A raise with an ErrorSpec passes through makeErrorObject
 * into raiseValue, which attaches the call stack and throws a RaisedError. errorField and
 * describeUnhandled later read the same slots back by position.
 */
#include "tervix/errors.h"

#include <ctime>

#include "tervix/debug/agent.h"
#include "tervix/display.h"
#include "tervix/runtime.h"
#include "tervix/text_util.h"

namespace tvx {
namespace {

// The error object's variables, in slot order.
const char* const kErrorVars[] = {"description", "operation", "subSystem", "genCode", "args",
                                  "osCode",      "filename",  "severity",  "cargo"};
// The order must match kErrorVars: defineErrorClass numbers the slots by that array, and
// errorField answers slots[i] for the name found at position i.
enum ErrorSlot {
    kDescription,
    kOperation,
    kSubSystem,
    kGenCode,
    kArgs,
    kOsCode,
    kFilename,
    kSeverity,
    kCargo
};

// An error report shows at most this many characters of any one text in it (an argument's
// display text, the description, the operation); a longer text is cut there and followed by
// its full length, so one error with a huge argument writes a small report.
constexpr std::size_t kReportTextLimit = 1000;

// A text of exactly 1000 bytes stays whole; one of 1001 gives its first 1000 bytes followed by
// "... (1001 characters)".
std::string boundedText(std::string_view s) {
    if (s.size() <= kReportTextLimit) return std::string(s);
    return std::string(s.substr(0, kReportTextLimit)) + "... (" + std::to_string(s.size()) +
           " characters)";
}

// A value's display text for a report; a text value is cut before it is copied.
std::string boundedDisplay(Runtime& rt, const Value& v) {
    if (v.isText()) return boundedText(v.text());
    return boundedText(displayText(rt, v));
}

// A slot holding anything but a text reads as empty, so the report is built without a type check
// at each use.
std::string slotText(const Value& v) { return v.isText() ? boundedText(v.text()) : ""; }

}  // namespace

void defineErrorClass(Runtime& rt) {
    auto c = std::make_unique<ClassInfo>();
    c->name = "ERROR";
    c->spelling = "Error";
    // The id is the index the class gets in rt.classes, so no other class may be added between
    // this line and the push_back below.
    c->id = static_cast<std::uint32_t>(rt.classes.size());
    c->builtin = true;
    for (const char* v : kErrorVars) c->ownVars.push_back(v);
    // The class is its own whole lineage at offset 0, which is why index and absolute are the same
    // number for its members.
    c->lineage = {c.get()};
    c->offsets = {{c.get(), 0}};
    c->slotCount = static_cast<std::uint32_t>(c->ownVars.size());
    c->slotNames = c->ownVars;
    for (std::uint32_t i = 0; i < c->ownVars.size(); ++i) {
        Member m;
        m.kind = Member::Var;
        m.index = m.absolute = i;
        m.owner = c.get();
        c->members.emplace(rt.intern(c->ownVars[i]), m);
    }
    rt.errorClass = c.get();
    // The raw pointers are taken before the move below empties c; moving the unique_ptr leaves the
    // object where it is.
    rt.intern("ERROR")->cls = c.get();
    rt.classes.push_back(std::move(c));
}

Value makeErrorObject(Runtime& rt, const ErrorSpec& error) {
    // Allocation never collects, so the new object needs no pin while its texts are made. The
    // cargo slot is left as the instance was created.
    InstanceObj* o = rt.heap.make<InstanceObj>(rt.errorClass, rt.errorClass->slotCount);
    o->slots[kDescription] = rt.makeText(error.description);
    o->slots[kOperation] = rt.makeText(error.operation);
    o->slots[kSubSystem] = rt.makeText(error.subSystem);
    o->slots[kGenCode] = Value::number(static_cast<int>(error.code));
    o->slots[kArgs] = error.args;
    o->slots[kOsCode] = Value::number(0);
    o->slots[kFilename] = rt.makeText("");
    o->slots[kSeverity] = Value::number(2);
    return Value::heap(Type::Object, o);
}

std::vector<StackEntry> callStack(const Thread& th) {
    std::vector<StackEntry> out;
    for (auto it = th.frames.rbegin(); it != th.frames.rend(); ++it) {
        const Proto* p = it->proto;
        if (p->kind == ProtoKind::Expression) continue;  // macros and evaluations are transparent
        StackEntry e;
        e.routine = (p->kind == ProtoKind::Block ? "(B)" : "") + p->name;
        e.line = it->line;
        // An index outside rt.files leaves the file empty, and describeUnhandled then prints no
        // path for that entry.
        if (p->fileIndex < th.rt.files.size()) e.file = th.rt.files[p->fileIndex].path;
        out.push_back(std::move(e));
    }
    return out;
}

// Accepts any value, not just an error object. The debugger's hook and callStack both run before
// the throw, while the thread's frames are still in place.
void raiseValue(Thread& th, const Value& errorObject) {
    // Under a debugger an error nothing catches first stops the program at its line.
    if (debug::agentActive) debug::onRaise(th, errorObject);
    RaisedError e;
    e.value = errorObject;
    e.stack = callStack(th);
    throw e;
}

void raise(Thread& th, const ErrorSpec& error) { raiseValue(th, makeErrorObject(th.rt, error)); }

void raiseArgError(Thread& th, std::string_view op, const Value* args, int n) {
    ErrorSpec s;
    s.code = ErrorCode::Argument;
    s.description = "argument error";
    s.operation = std::string(op);
    // The array has n items, so n = 0 gives an empty array rather than NIL. A reference argument
    // is replaced by the value in its cell, so the error shows the value and not the reference.
    s.args = th.rt.makeArray(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        s.args.asArray()->items[static_cast<std::size_t>(i)] =
            args[i].isRef() ? args[i].asCell()->value : args[i];
    raise(th, s);
}

Value errorField(Runtime& rt, const Value& error, std::string_view field) {
    // The class must be ERROR itself; an instance of a class derived from it answers NIL too.
    if (!error.isObject() || error.asInstance()->cls != rt.errorClass) return Value();
    // Both sides are put in upper case, so "gencode" and "GENCODE" both find slot 3.
    const std::string key = upperCase(field);
    for (std::size_t i = 0; i < std::size(kErrorVars); ++i)
        if (upperCase(kErrorVars[i]) == key) return error.asInstance()->slots[i];
    return Value();
}

std::string describeUnhandled(Runtime& rt, const RaisedError& e, std::uint32_t threadId) {
    std::string out;
    // With subSystem "BASE", description "argument error" and operation "+", the first line is
    // "Error BASE/", the genCode, two spaces, then "argument error: +". Any other raised value
    // takes the else branch and is shown by its display text.
    if (e.value.isObject() && e.value.asInstance()->cls == rt.errorClass) {
        const auto& slots = e.value.asInstance()->slots;
        const std::string sub = slotText(slots[kSubSystem]);
        const std::string code =
            slots[kGenCode].isNumber() ? numberText(slots[kGenCode].asNumber()) : "0";
        const std::string desc = slotText(slots[kDescription]);
        const std::string op = slotText(slots[kOperation]);
        out += "Error " + sub + "/" + code + "  " + desc;
        if (!op.empty()) out += ": " + op;
        out += "\n";
        if (slots[kArgs].isArray()) {
            const auto& items = slots[kArgs].asArray()->items;
            out += "Arguments:";
            for (std::size_t i = 0; i < items.size(); ++i) {
                out += i ? ", " : " ";
                out += std::string(1, typeLetter(items[i])) + ": " + boundedDisplay(rt, items[i]);
            }
            out += "\n";
        }
    } else {
        out += "Error: unhandled value " + boundedDisplay(rt, e.value) + "\n";
    }
    if (threadId != 1) out += "In thread " + std::to_string(threadId) + "\n";
    for (const StackEntry& s : e.stack) {
        out += "Called from " + s.routine + "(" + std::to_string(s.line) + ")";
        if (!s.file.empty()) out += "  " + s.file;
        out += "\n";
    }
    return out;
}

}  // namespace tvx
