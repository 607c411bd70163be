// The null kernel's answers: prepared data handed out as a real kernel would hand it out
// (fresh arrays the library may change), with no work beyond that.
#include "null_kernel.h"

#include <algorithm>

#include "orldapi/core/value_text.h"
#include "orldapi/variables/system_data.h"
#include "sample_data.h"

namespace orl::bench {
namespace {

// A new array holding the same elements: what a kernel that fills an array hands over.
Value copyOf(const Value& array) {
    // A prepared value that is not an array becomes an empty one, so callers can rely on getting
    // an array.
    return array.isArray() ? Value::arrayOf(array.asArray()->items()) : Value::array();
}

}  // namespace

Value NullKernel::_DBGLOADAPPLICATION(const Value&, const Value&, const Value&, const Value&) {
    // The call-stack benchmarks report differences of this counter, so a method that did not raise
    // it would make their kernel_calls too low.
    ++calls;
    return 1;
}
Value NullKernel::_DBGDELETEAPPLICATION(const Value&) { return counted(true); }
Value NullKernel::_DBGAPICONFIGURE(const Value&, const Value&, const Value&) {
    return counted(true);
}
Value NullKernel::_DBGHASDEBUGINFO() { return counted(true); }
Value NullKernel::_DBGRUNSTATE(const Value&) { return counted(0); }
Value NullKernel::_DBGEXITCODE(const Value&) { return counted(-1); }
Value NullKernel::_DBGLASTERROR() { return counted(0); }
// Stepping and running answer true without touching the prepared file, line or call stack, so each
// iteration of a benchmark meets the same stop again.
Value NullKernel::_DBGSTEPOVER(const Value&) { return counted(true); }
Value NullKernel::_DBGREDOSTEPOVER(const Value&) { return counted(true); }
Value NullKernel::_DBGSTEPBACK(const Value&) { return counted(true); }
Value NullKernel::_DBGSTEPINTO(const Value&) { return counted(true); }
Value NullKernel::_DBGGO(const Value&) { return counted(true); }
Value NullKernel::_DBGSTOP(const Value&) { return counted(true); }
Value NullKernel::_DBGKILLDEBUGGEE(const Value&) { return counted(true); }
Value NullKernel::_DBGSETUSERBREAKPOINT(const Value&, const Value&, const Value&) {
    return counted(true);
}
Value NullKernel::_DBGRESETUSERBREAKPOINT(const Value&, const Value&, const Value&) {
    return counted(true);
}
Value NullKernel::_DBGDELETEUSERBREAKPOINTS(const Value&) { return counted(true); }
Value NullKernel::_DBGREADBREAKPOINTS(const Value&, const Value&, Value& lines) {
    ++calls;
    // The caller's variable gets a new empty array, whatever it held before.
    lines = Value::array();
    return true;
}

Value NullKernel::_DBGGETCURRENTFILEANDLINE(const Value&, Value& file, Value& line) {
    ++calls;
    file = currentFile;
    line = currentLine;
    return true;
}
Value NullKernel::_DBGGETMODULES(const Value&, Value& modules) {
    ++calls;
    modules = Value::array();
    return true;
}
Value NullKernel::_DBGGETFILENAMES(const Value&, Value& names) {
    ++calls;
    names = copyOf(files);
    return true;
}
Value NullKernel::_DBGGETMODULEFILES(const Value&, const Value&, Value& names) {
    ++calls;
    names = Value::array();
    return true;
}
Value NullKernel::_DBGGETMODULEPROCEDURES(const Value&, const Value& file, Value& names) {
    ++calls;
    // A lookup with find leaves the map as it is when the file is unknown. Such a file gets an
    // empty list and the call still answers true.
    const auto found = procedures.find(file.asString());
    names = found == procedures.end() ? Value::array() : copyOf(found->second);
    return true;
}
Value NullKernel::_DBGGETCONTEXT(const Value&, Value& a, Value& b, Value& c) {
    ++calls;
    a = 1;
    b = 2;
    c = 3;
    return true;
}
Value NullKernel::_DBGGETMODULEFILE(const Value&, const Value&) { return counted(Value{}); }
Value NullKernel::_DBGADDSOURCEPATH(const Value&, const Value&) { return counted(true); }
Value NullKernel::_DBGSEARCHSOURCEFILE(const Value&, const Value&) { return counted(Value{}); }
Value NullKernel::_DBGGETFIRSTPROCEDURELINE(const Value&, const Value&, const Value&) {
    return counted(1);
}
Value NullKernel::_DBGGETPROCEDURELINE(const Value&, const Value&, const Value&) {
    return counted(0);
}
Value NullKernel::_DBGSETPROCEDURE(const Value&, const Value&, const Value&, const Value&) {
    return counted(true);
}

Value NullKernel::_DBGEXECUTEMACRO(const Value& text) {
    ++calls;
    // Length questions are answered from arrayLength, the same number that limits _DBGGETELEMENTS,
    // so the length and the elements agree. The match is on the exact start "Len("; other text
    // gets the prepared macroAnswer.
    if (text.asString().starts_with("Len(")) return "N: " + numberToText(arrayLength);
    return macroAnswer;
}

Value NullKernel::_DBGREADLOCALS(const Value&, Value& records, Value& count) {
    ++calls;
    records = copyOf(localRecords);
    // Counted on the copy just handed out, so the two results agree even when localRecords holds
    // no array and the copy is empty.
    count = records.len();
    return true;
}
Value NullKernel::_DBGREADSTATICS(const Value&, Value& records, Value& count) {
    ++calls;
    records = Value::array();
    count = 0;
    return true;
}
Value NullKernel::_DBGREADPRIVATEPUBLIC(const Value&, Value& text, const Value&) {
    ++calls;
    text = privateText;
    return true;
}
Value NullKernel::_DBGGETVARLIST(const Value&, const Value&, const Value&) {
    ++calls;
    Value records = Value::newArray(varList.len());
    // Positions start at 1, hence the loop up to and including len(). Each record gets its own
    // copy, so a change to a returned record does not reach varList. An empty varList skips the
    // loop and gives an empty array.
    for (std::size_t i = 1; i <= varList.len(); ++i) records.set(i, copyOf(varList.at(i)));
    return records;
}

// Works in place on the records passed in: setting a field through asArray() changes the array the
// caller's record refers to. The result is 0 for nothing changed and 1 for changes.
Value NullKernel::_DBGREFRESHVARLIST(const Value&, Value& records, const Value&) {
    ++calls;
    if (!records.isArray()) return 0;
    if (refreshMode == Refresh::Unchanged) {
        // Marks left by an earlier changing refresh must be cleared, or the records would still
        // claim a change although the result is 0.
        for (const Value& record : records.asArray()->items()) record.asArray()->set(SD_CHANGED, 0);
        return 0;
    }
    // The text alternates between "1" and "2" from call to call, so a record refreshed every time
    // always gets a text unlike its last one. With a fixed text, the changes after the first would
    // be changes in name only.
    flip_ = !flip_;
    const Value text = flip_ ? "1" : "2";
    for (const Value& record : records.asArray()->items()) {
        record.asArray()->set(SD_CHANGED, CHG_VALUE);
        record.asArray()->set(SD_VALUE_TEXT, text);
    }
    return 1;
}

Value NullKernel::_DBGGETMEMBER(const Value&, const Value&) { return counted(""); }
Value NullKernel::_DBGCONNEWNIL() { return counted(1); }
Value NullKernel::_DBGCONRELEASE(const Value&) { return counted(true); }

Value NullKernel::_DBGGETELEMENTS(const Value&, const Value&, const Value& startPos,
                                  const Value& count) {
    ++calls;
    // The range is cut to the array. With a length of 10000, start 9901 and count 100 give 9901 to
    // 10000; start 9951 gives only the 50 records up to 10000. A start below 1 counts from 1, and
    // one past the end leaves last below first, so the result is empty.
    const long first = std::max(1L, static_cast<long>(startPos.asInteger()));
    const long last = std::min(arrayLength, first + static_cast<long>(count.asInteger()) - 1);
    Value records = Value::array();
    // Builds only the records asked for, so the kernel's share of the cost follows the page size
    // and not the array's length.
    for (long position = first; position <= last; ++position)
        records.append(elementRecord(position));
    return records;
}

Value NullKernel::_DBGREADCALLSTACK(const Value&, Value& text) {
    ++calls;
    // The whole stack is handed over as one prepared value, the same on every call, which is why a
    // list refreshed after a step finds it unchanged.
    text = callStack;
    return true;
}
Value NullKernel::_DBGGETINCALLSTACK() { return counted(false); }
Value NullKernel::_DBGGETALLTHREADS(const Value&, Value& records) {
    ++calls;
    // The list may alter the array it receives, so it gets a copy and the prepared threads stay
    // usable for the next call.
    records = copyOf(threads);
    return true;
}
Value NullKernel::_DBGGETCURRENTTHREAD(const Value&) { return counted(1); }
Value NullKernel::_DBGDISABLETHREAD(const Value&, const Value&) { return counted(true); }
Value NullKernel::_DBGENABLETHREAD(const Value&, const Value&) { return counted(true); }
Value NullKernel::_DBGSETTHREADFOCUS(const Value&, const Value&) { return counted(true); }
Value NullKernel::_DBGREMOVETHREADFOCUS(const Value&, const Value&) { return counted(true); }
Value NullKernel::_DBGLISTWINDOWHANDLES() { return counted(Value::array()); }
Value NullKernel::_GETWINDOWTEXT(const Value&) { return counted(""); }

}  // namespace orl::bench
