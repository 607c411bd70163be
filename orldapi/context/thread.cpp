// DBGThread: the thread record reader, the thread's state and its kernel operations.
#include "orldapi/context/thread.h"

#include <string>

#include "orldapi/core/value_text.h"
#include "orldapi/session/kernel.h"

namespace orl {

ORL_CLASS_FUNCTION(DBGTHREAD, DBGThread, "DBGThread")

namespace {

// Widths of the fixed slots of a thread record, in record order.
constexpr std::size_t XID_WIDTH = 2;
constexpr std::size_t HANDLE_WIDTH = 4;
constexpr std::size_t ID_WIDTH = 4;

// Takes the next slot of the record as a number and drops the slot and the blanks after it.
double takeSlot(std::string& rest, std::size_t width) {
    const std::string slot = rest.substr(0, width);
    rest = trimLeft(rest.substr(slot.size()));
    return textToValue(slot, "N").asNumber();
}

bool holds(const std::string& text, const char* word) {
    return text.find(word) != std::string::npos;
}

}  // namespace

bool STRINGTODBGTHREAD(const Value& record, DBGThread& thread) {
    if (!record.isString()) return false;
    std::string rest = record.asString();
    // A leading "*" marks a record without adding anything the thread keeps.
    if (!rest.empty() && rest.front() == '*') rest.erase(0, 1);
    rest = trim(rest);
    const double xid = takeSlot(rest, XID_WIDTH);
    const double handle = takeSlot(rest, HANDLE_WIDTH);
    const double id = takeSlot(rest, ID_WIDTH);
    // State words count anywhere in what follows the slots, in upper case only.
    thread.setXid(xid);
    thread.setHandle(handle);
    thread.setId(id);
    thread.setRunning(!holds(rest, "SUSPENDED"));
    thread.setEnabled(!holds(rest, "DISABLED"));
    thread.setFocusState(!holds(rest, "NOFOCUS"));
    return true;
}

std::vector<ThreadPtr> STRINGARRAYTODBGTHREADARRAY(const Value& records, std::size_t count,
                                                   const std::shared_ptr<DebugAPI>& owner) {
    std::vector<ThreadPtr> threads;
    ThreadPtr thread = DBGTHREAD().New(owner);
    for (std::size_t position = 1; position <= count; ++position) {
        // A record that cannot be read leaves the fresh thread for the next one.
        if (!STRINGTODBGTHREAD(records.at(position), *thread)) continue;
        threads.push_back(thread);
        thread = DBGTHREAD().New(owner);
    }
    return threads;
}

void DBGThread::init(std::shared_ptr<DebugAPI> owner) {
    DBGItem::init(std::move(owner));
    id = 0;
    handle = 0;
    xid = 0;
    running = false;
    enabled = false;
    focus = false;
}

double DBGThread::getId() const { return id; }

bool DBGThread::setId(double number) {
    id = number;
    return true;
}

double DBGThread::getHandle() const { return handle; }

bool DBGThread::setHandle(double number) {
    handle = number;
    return true;
}

double DBGThread::getXid() const { return xid; }

bool DBGThread::setXid(double number) {
    xid = number;
    return true;
}

Value DBGThread::disable() {
    const Value result = debugKernel()->_DBGDISABLETHREAD(apphandle, handle);
    enabled = !result.isTrue();
    return result;
}

Value DBGThread::enable() {
    const Value result = debugKernel()->_DBGENABLETHREAD(apphandle, handle);
    enabled = result.isTrue();
    return result;
}

bool DBGThread::isEnabled() const { return enabled; }

Value DBGThread::setFocus() {
    const Value result = debugKernel()->_DBGSETTHREADFOCUS(apphandle, handle);
    focus = result.isTrue();
    return result;
}

Value DBGThread::removeFocus() {
    const Value result = debugKernel()->_DBGREMOVETHREADFOCUS(apphandle, handle);
    focus = !result.isTrue();
    return result;
}

bool DBGThread::hasFocus() const { return focus; }

bool DBGThread::setRunning(bool isRunning) {
    running = isRunning;
    return true;
}

bool DBGThread::setEnabled(bool isEnabled) {
    enabled = isEnabled;
    return true;
}

bool DBGThread::setFocusState(bool hasFocus) {
    focus = hasFocus;
    return true;
}

bool DBGThread::isRunning() const { return running; }

Value DBGThread::getAsArray() const {
    return Value::array({valueToText(id), valueToText(xid), valueToText(handle),
                         valueToText(running), valueToText(enabled), valueToText(focus)});
}

std::string DBGThread::className() const { return "DBGThread"; }

std::shared_ptr<Object> DBGThread::deepCopy() const { return std::make_shared<DBGThread>(*this); }

}  // namespace orl
