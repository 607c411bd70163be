// DemoKernel: the program it plays, the few expressions it can evaluate, and the kernel's texts
// and records in the forms the library reads.
#include "demo_kernel.h"

#include <algorithm>

namespace demo {

using orl::Value;

namespace {

// Plays a fixed run of one small program: position_ walks through trace_, and nearly everything
// the kernel reports depends on where it stands. A program must be loaded and then stepped or
// started once before it has a current line; after the last line it counts as ended and most reads
// refuse. Stepping, assignments and evaluation work on the same variables_, so a change made by
// one shows up in the texts, records and refreshes of the others.
constexpr const char* kErrorPrefix = "oError:description : ";

std::string handleText(long handle) { return orl::HANDLETOSTR(handle); }

// "name op number" with op one of "*" and ">", blanks around the parts allowed.
struct Binary {
    std::string name;
    char op;
    double number;
};

// Splits at the first "*" or ">", so "nCount * 2" gives name "nCount", op '*' and number 2. The
// right side may hold digits and points only: "nCount >= 5" leaves "= 5" and is refused, and so is
// a negative number.
std::optional<Binary> readBinary(const std::string& text) {
    const auto at = text.find_first_of("*>");
    if (at == std::string::npos) return std::nullopt;
    const std::string name = orl::trim(text.substr(0, at));
    const std::string number = orl::trim(text.substr(at + 1));
    if (name.empty() || number.empty() ||
        number.find_first_not_of("0123456789.") != std::string::npos)
        return std::nullopt;
    return Binary{name, text[at], orl::parseNumber(number)};
}

}  // namespace

DemoKernel::DemoKernel()
    : trace_{{"MAIN", 2}, {"MAIN", 3}, {"MAIN", 4},       {"MAIN", 5},
             {"MAIN", 6}, {"MAIN", 7}, {"SHOWTOTAL", 13}, {"MAIN", 8}},
      variables_{{"nCount", "N", "42", 0x11},
                 {"dBorn", "D", "19841224", 0x13},
                 {"aItems", "A", "{1, \"two\", .T.}", 0x14},
                 {"oCust", "O", "Customer", 0x15}},
      elements_{{"[1]", "N", "1", 0x14}, {"[2]", "C", "two", 0x14}, {"[3]", "L", ".T.", 0x14}},
      members_{{"cName", "C", "Miller", 0x21}, {"nId", "N", "7", 0x22}} {}

// --- program ---

Value DemoKernel::_DBGLOADAPPLICATION(const Value& file, const Value&, const Value&, const Value&) {
    // A refused load changes only the error code; a program loaded before stays as it was.
    if (!file.isString() || file.asString().empty()) {
        lastError_ = 262;  // "File could not be opened"
        return 0;
    }
    loaded_ = true;
    // The program stands before its first line: started_ stays false until the first step or go.
    // breakpoints_ is not touched here, it is emptied on unloading.
    started_ = false;
    position_ = 0;
    exitCode_ = -1;
    return 1;
}

Value DemoKernel::_DBGDELETEAPPLICATION(const Value&) {
    // Kept before the flag is cleared, so that a second unload answers false.
    const bool wasLoaded = loaded_;
    loaded_ = false;
    breakpoints_.clear();
    return wasLoaded;
}

Value DemoKernel::_DBGAPICONFIGURE(const Value&, const Value&, const Value&) { return true; }
Value DemoKernel::_DBGHASDEBUGINFO() { return true; }
// Answers 1 from loading up to the end of the trace, even before the first step.
Value DemoKernel::_DBGRUNSTATE(const Value&) { return loaded_ && !atEnd() ? 1 : 0; }
Value DemoKernel::_DBGEXITCODE(const Value&) { return exitCode_; }
Value DemoKernel::_DBGLASTERROR() { return lastError_; }

// --- run ---

void DemoKernel::executeLine() {
    const Line& line = trace_[position_];
    if (line.procedure == "MAIN" && line.line == 6)
        findByName("nCount")->valueText =
            orl::numberToText(orl::parseNumber(findByName("nCount")->valueText) + 1);
    ++position_;
    if (atEnd()) exitCode_ = 0;
}

Value DemoKernel::_DBGSTEPOVER(const Value&) {
    if (!loaded_ || atEnd()) return false;
    if (started_) executeLine();
    started_ = true;
    return true;
}

Value DemoKernel::_DBGREDOSTEPOVER(const Value& h) { return _DBGSTEPOVER(h); }
Value DemoKernel::_DBGSTEPBACK(const Value&) { return false; }
// The trace already fixes which line comes next, so stepping into a call and stepping over it
// visit the same lines.
Value DemoKernel::_DBGSTEPINTO(const Value& h) { return _DBGSTEPOVER(h); }

Value DemoKernel::_DBGGO(const Value&) {
    if (!loaded_ || atEnd()) return false;
    // Leaves the line it stands on, then runs until a line with a breakpoint or the end.
    if (started_) executeLine();
    started_ = true;
    while (!atEnd() && !breakpoints_.count(trace_[position_].line)) executeLine();
    return true;
}

Value DemoKernel::_DBGSTOP(const Value&) { return loaded_; }

Value DemoKernel::_DBGKILLDEBUGGEE(const Value&) {
    if (!loaded_) return false;
    // Moving behind the last line makes the program count as ended, so steps, evaluation and the
    // reads of locals and stack refuse from now on. The exit code differs from the 0 of a normal
    // end.
    position_ = trace_.size();
    exitCode_ = -1073741510;
    return true;
}

// --- breakpoints: only lines that run take one ---

Value DemoKernel::_DBGSETUSERBREAKPOINT(const Value&, const Value& file, const Value& line) {
    if (!loaded_ || file.asString() != kSource) return false;
    const long number = static_cast<long>(line.asInteger());
    const bool runs = std::any_of(trace_.begin(), trace_.end(),
                                  [number](const Line& l) { return l.line == number; });
    if (runs) breakpoints_.insert(number);
    return runs;
}

Value DemoKernel::_DBGRESETUSERBREAKPOINT(const Value&, const Value&, const Value& line) {
    // The file is not looked at, the line alone decides. False means there was no breakpoint on
    // that line.
    return breakpoints_.erase(static_cast<long>(line.asInteger())) > 0;
}

Value DemoKernel::_DBGDELETEUSERBREAKPOINTS(const Value&) {
    breakpoints_.clear();
    return true;
}

// Lists the lines that can take a breakpoint, not those that have one. They come in the order they
// run: 2 to 7, then 13, then 8.
Value DemoKernel::_DBGREADBREAKPOINTS(const Value&, const Value&, Value& lines) {
    lines = Value::array();
    for (const Line& line : trace_) lines.append(line.line);
    return true;
}

// --- source ---

Value DemoKernel::_DBGGETCURRENTFILEANDLINE(const Value&, Value& file, Value& line) {
    // There is a current line only between the first step and the end. Otherwise file and line are
    // left as the caller passed them.
    if (!loaded_ || !started_ || atEnd()) return false;
    file = kSource;
    line = trace_[position_].line;
    return true;
}

Value DemoKernel::_DBGGETMODULES(const Value&, Value& modules) {
    modules = Value::array({"CUSTOMERS"});
    return true;
}

Value DemoKernel::_DBGGETFILENAMES(const Value&, Value& files) {
    files = Value::array({kSource});
    return true;
}

Value DemoKernel::_DBGGETMODULEFILES(const Value&, const Value&, Value& files) {
    files = Value::array({kSource});
    return true;
}

Value DemoKernel::_DBGGETMODULEPROCEDURES(const Value&, const Value&, Value& procedures) {
    procedures = Value::array({"MAIN", "SHOWTOTAL"});
    return true;
}

Value DemoKernel::_DBGGETCONTEXT(const Value&, Value& a, Value& b, Value& c) {
    a = 1;
    // The position tells one stop from another, as it grows with each line run.
    b = static_cast<double>(position_);
    c = 0;
    return loaded_;
}

Value DemoKernel::_DBGGETMODULEFILE(const Value&, const Value&) { return "CUSTOMERS"; }
Value DemoKernel::_DBGADDSOURCEPATH(const Value&, const Value&) { return true; }
Value DemoKernel::_DBGSEARCHSOURCEFILE(const Value&, const Value& file) { return file; }

// Names are compared exactly, in the upper case in which the procedures are listed; an unknown
// name gives 0.
Value DemoKernel::_DBGGETFIRSTPROCEDURELINE(const Value&, const Value&, const Value& procedure) {
    if (procedure.asString() == "MAIN") return 1;
    if (procedure.asString() == "SHOWTOTAL") return 12;
    return 0;
}

Value DemoKernel::_DBGGETPROCEDURELINE(const Value&, const Value&, const Value&) { return 0; }
Value DemoKernel::_DBGSETPROCEDURE(const Value&, const Value&, const Value&, const Value&) {
    return false;
}

// --- evaluation ---

DemoKernel::Variable* DemoKernel::findByName(const std::string& name) {
    const std::string wanted = orl::upper(name);
    // Inside ShowTotal its parameter nTotal holds what Main passed: nCount.
    const std::string local =
        !atEnd() && trace_[position_].procedure == "SHOWTOTAL" && wanted == "NTOTAL" ? "NCOUNT"
                                                                                     : wanted;
    for (Variable& variable : variables_)
        if (orl::upper(variable.name) == local) return &variable;
    return nullptr;
}

// Searches variables_ only, so the handles of the object's members are not found here.
DemoKernel::Variable* DemoKernel::findByHandle(long handle) {
    for (Variable& variable : variables_)
        if (variable.handle == handle) return &variable;
    return nullptr;
}

// The form "N: 42", shared by evaluation answers, local records and member lines.
std::string DemoKernel::typed(const Variable& variable) const {
    return variable.letter + ": " + variable.valueText;
}

// Tries the known forms in turn, and nullopt means that none fits or that no line is current.
// Fixed texts and plain names come first, so "nCount" gives "N: 42" before any parsing; the handle
// forms follow, and the comparison or product comes last.
std::optional<std::string> DemoKernel::evaluate(const std::string& text) {
    if (atEnd() || !started_) return std::nullopt;
    const Line& here = trace_[position_];
    if (text == "ProcName()+\"(), LINE: \"+LTrim(Str(ProcLine()))")
        return "C: " + here.procedure + "(), LINE: " + std::to_string(here.line);
    if (text == "IsDebug(53086035)") return "L: .T.";
    if (const Variable* variable = findByName(text)) return typed(*variable);
    // The customer object's own debugPrint method writes its text.
    if (text == handleText(0x15) + ":debugPrint()") return "C: Customer(Miller, 7)";
    // The length of an array held under a handle.
    if (text.rfind("Len(", 0) == 0 && text.back() == ')') {
        // Cuts off the four characters of "Len(" and the closing bracket, which leaves the handle
        // text. Only the array's handle has a length, here "N: 3".
        const long handle =
            static_cast<long>(orl::_DBGSTRHANDLETONUM(text.substr(4, text.size() - 5)).asInteger());
        if (handle == 0x14) return "N: " + std::to_string(elements_.size());
        return std::nullopt;
    }
    // An assignment to a value held under a handle: "\$HANDLE...:=<number>".
    if (const auto assign = text.find(":="); assign != std::string::npos && text[0] == '\\') {
        Variable* variable = findByHandle(
            static_cast<long>(orl::_DBGSTRHANDLETONUM(text.substr(0, assign)).asInteger()));
        const std::string newValue = orl::trim(text.substr(assign + 2));
        // Only numeric variables can be assigned to, so the array's handle is refused. An accepted
        // value is stored in variables_, and the next refresh reports it as changed.
        if (!variable || variable->letter != "N" ||
            newValue.find_first_not_of("0123456789.-") != std::string::npos)
            return std::nullopt;
        variable->valueText = orl::numberToText(orl::parseNumber(newValue));
        return typed(*variable);
    }
    if (const auto binary = readBinary(text)) {
        const Variable* variable = findByName(binary->name);
        if (!variable || variable->letter != "N") return std::nullopt;
        const double value = orl::parseNumber(variable->valueText);
        // With nCount at 42, "nCount * 2" gives "N: 84" and "nCount > 50" gives "L: .F.".
        if (binary->op == '*') return "N: " + orl::numberToText(value * binary->number);
        return std::string("L: ") + (value > binary->number ? ".T." : ".F.");
    }
    return std::nullopt;
}

Value DemoKernel::_DBGEXECUTEMACRO(const Value& text) {
    const std::string expression = text.asString();
    if (const auto answer = evaluate(expression)) return *answer;
    // A failure is answered as text too, so the prefix is what sets it apart from a value. Before
    // the first step and after the end, every expression gets this answer.
    return kErrorPrefix + std::string("Variable does not exist: ") + expression;
}

// --- variables ---

Value DemoKernel::systemData(const Variable& variable) const {
    Value data = Value::newArray(orl::SD_LENGTH);
    data.set(orl::SD_NAME, variable.name);
    data.set(orl::SD_VALUE_TEXT, variable.valueText);
    data.set(orl::SD_TYPE, variable.letter);
    data.set(orl::SD_STORAGE_TYPE, orl::ST_LOCAL);
    data.set(orl::SD_CHANGED, 0);
    data.set(orl::SD_VALID, true);
    data.set(orl::SD_HANDLE, variable.handle);
    return data;
}

// Answers false and leaves both outputs alone when no line is current. The record of nCount is its
// handle text followed by " L nCount N: 42".
Value DemoKernel::_DBGREADLOCALS(const Value&, Value& records, Value& count) {
    if (!loaded_ || !started_ || atEnd()) return false;
    records = Value::array();
    // Record texts: handle text, the kernel's token, name, letter ":" and the value.
    for (const Variable& variable : variables_)
        records.append(handleText(variable.handle) + " L" + " " + variable.name + " " +
                       typed(variable));
    count = static_cast<double>(records.len());
    return true;
}

Value DemoKernel::_DBGREADSTATICS(const Value&, Value& records, Value& count) {
    records = Value::array();
    count = 0;
    return loaded_;
}

Value DemoKernel::_DBGREADPRIVATEPUBLIC(const Value&, Value& text, const Value&) {
    text = "";
    return loaded_;
}

Value DemoKernel::_DBGGETVARLIST(const Value&, const Value& name, const Value& storageType) {
    // With no current line the answer is an empty Value, which differs from the empty array given
    // when the wanted storage types leave out locals.
    if (!loaded_ || !started_ || atEnd()) return {};
    // storageType is a set of bits, so a request for locals together with other types still gets
    // them.
    if ((storageType.asInteger() & orl::ST_LOCAL) == 0) return Value::array();
    Value records = Value::array();
    for (const Variable& variable : variables_)
        if (name.asString() == "*" || orl::upper(name.asString()) == orl::upper(variable.name))
            records.append(systemData(variable));
    return records;
}

Value DemoKernel::_DBGREFRESHVARLIST(const Value&, Value& records, const Value&) {
    for (std::size_t i = 1; i <= records.len(); ++i) {
        Value data = records.at(i);
        const Variable* variable = findByName(data.at(orl::SD_NAME).asString());
        if (!variable || atEnd()) {
            // The loss of a variable is reported once: a record that is already invalid gets 0.
            // The old flag must be read before the next line clears it.
            data.set(orl::SD_CHANGED, data.at(orl::SD_VALID).isTrue() ? orl::CHG_VALIDITY : 0);
            data.set(orl::SD_VALID, false);
            continue;
        }
        int flags = 0;
        if (data.at(orl::SD_TYPE).asString() != variable->letter)
            flags = orl::CHG_VALUE | orl::CHG_TYPE;
        else if (data.at(orl::SD_VALUE_TEXT).asString() != variable->valueText)
            flags = orl::CHG_VALUE;
        data.set(orl::SD_TYPE, variable->letter);
        data.set(orl::SD_VALUE_TEXT, variable->valueText);
        data.set(orl::SD_CHANGED, flags);
    }
    return 0;
}

Value DemoKernel::_DBGGETMEMBER(const Value& objectHandle, const Value& level) {
    // The handle may come as text or as a number. Only the customer object has members, and only
    // at level 1; other requests get an empty text.
    const long handle = objectHandle.isString()
                            ? static_cast<long>(orl::_DBGSTRHANDLETONUM(objectHandle).asInteger())
                            : static_cast<long>(objectHandle.asInteger());
    if (handle != 0x15 || level.asInteger() != 1) return "";
    // One member line per instance variable: handle text ";" name letter ":" value.
    std::string text;
    for (const Variable& member : members_) {
        // The line break goes between members, so the text does not end with one.
        if (!text.empty()) text += "\n";
        text += handleText(member.handle) + ";" + member.name + " " + typed(member);
    }
    return text;
}

// Counts up with each call, and a release gives nothing back, so handles are not handed out twice.
Value DemoKernel::_DBGCONNEWNIL() { return handleText(nextContainer_++); }
Value DemoKernel::_DBGCONRELEASE(const Value&) { return true; }

Value DemoKernel::_DBGGETELEMENTS(const Value&, const Value& sysData, const Value& startPos,
                                  const Value& count) {
    Value records = Value::array();
    if (sysData.at(orl::SD_HANDLE).asInteger() != 0x14) return records;
    // Keeps the range inside the array, whose positions start at 1. Start 2 with count 5 gives
    // elements 2 and 3; start 4 or count 0 gives last below first, and the answer stays empty.
    const long long first = std::max<long long>(1, startPos.asInteger());
    const long long last = std::min<long long>(static_cast<long long>(elements_.size()),
                                               first + count.asInteger() - 1);
    for (long long i = first; i <= last; ++i)
        records.append(systemData(elements_[static_cast<std::size_t>(i - 1)]));
    return records;
}

// --- call stack and threads ---

Value DemoKernel::_DBGREADCALLSTACK(const Value&, Value& text) {
    if (!loaded_ || !started_ || atEnd()) return false;
    // Kernel form: frame ":" procedure " " line, innermost first, one per line.
    const Line& here = trace_[position_];
    std::string stack = "0:" + here.procedure + " " + std::to_string(here.line) + "\n";
    if (here.procedure == "SHOWTOTAL") stack += "1:MAIN 7\n";
    text = stack;
    return true;
}

Value DemoKernel::_DBGGETINCALLSTACK() { return false; }

Value DemoKernel::_DBGGETALLTHREADS(const Value&, Value& records) {
    if (!loaded_) return false;
    // The main thread, and a timer thread that wakes once the program has passed line 6.
    const bool timerAwake = position_ > 4;
    records = Value::array(
        {"*1  420 3456", timerAwake ? " 2  421 3457 NOFOCUS" : " 2  421 3457 SUSPENDED NOFOCUS"});
    return true;
}

// The same number stands in the first record of the thread list, and the two must agree.
Value DemoKernel::_DBGGETCURRENTTHREAD(const Value&) { return 420; }
Value DemoKernel::_DBGDISABLETHREAD(const Value&, const Value&) { return true; }
Value DemoKernel::_DBGENABLETHREAD(const Value&, const Value&) { return true; }
Value DemoKernel::_DBGSETTHREADFOCUS(const Value&, const Value&) { return true; }
Value DemoKernel::_DBGREMOVETHREADFOCUS(const Value&, const Value&) { return true; }

// --- windows ---

Value DemoKernel::_DBGLISTWINDOWHANDLES() { return Value::array(); }
Value DemoKernel::_GETWINDOWTEXT(const Value&) { return ""; }

}  // namespace demo
