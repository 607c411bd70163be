// DebugAPI: the breakpoint table, kept by the session with or without a loaded program and
// passed on to the kernel while one is loaded.
#include "orldapi/core/deep_copy.h"
#include "orldapi/session/breakpoint_record.h"
#include "orldapi/session/breakpoint_table.h"
#include "orldapi/session/debug_api.h"
#include "orldapi/session/kernel.h"
#include "orldapi/session/message_files.h"

namespace orl {

Value DebugAPI::getBreakpointsOfFile(const Value& file) {
    // A new array, holding the records themselves.
    const Value records = findFileEntry(aBreakpoints, file).at(BP_ENTRY_RECORDS);
    Value result = Value::array();
    for (std::size_t i = 1; i <= records.len(); ++i) result.append(records.at(i));
    return result;
}

Value DebugAPI::getBreakpointOfFile(const Value& file, const Value& line) {
    const Value record = findBreakpointRecord(aBreakpoints, file, line);
    return record.isArray() ? record : Value::array();
}

bool DebugAPI::modifyBreakpoint(const Value& file, const Value& record) {
    if (!record.isArray() || record.len() != BP_RECORD_LENGTH) return false;
    const Value entry = findFileEntry(aBreakpoints, file);
    const Value records = entry.at(BP_ENTRY_RECORDS);
    const std::size_t position = findRecordPosition(records, record.at(BP_LINE));
    if (!position) return false;

    // The replacement takes every setting from the given record but opens no file of its
    // own; the old record's file is closed.
    Value replacement = orl::deepCopy(record);
    replacement.set(BP_MESSAGE_HANDLE, BP_NO_HANDLE);
    releaseMessageFile(aBreakpoints, records.at(position), *messageFiles_);
    Value(records).set(position, replacement);
    return true;
}

Value DebugAPI::getAllBreakpoints() { return aBreakpoints; }

Value DebugAPI::setBreakpoint(const Value& file, const Value& line) {
    if (!isBreakpointFile(file) || !isBreakpointLine(line)) return false;

    // A line that already has a record keeps it, settings and all.
    Value record;
    const Value entry = findFileEntry(aBreakpoints, file);
    if (entry.isArray()) {
        Value records = entryRecords(entry);
        if (const std::size_t position = findRecordPosition(records, line))
            record = records.at(position);
        else
            records.append(record = newBreakpointRecord(line));
    } else {
        record = newBreakpointRecord(line);
        aBreakpoints.append(Value::array({file, Value::array({record})}));
    }

    if (!programLoaded(handle)) return true;
    const Value answer = debugKernel()->_DBGSETUSERBREAKPOINT(handle, file, line);
    record.set(BP_STATE, answer.isTrue() ? BP_STATE_SET : BP_STATE_INVALID);
    return answer;
}

Value DebugAPI::resetBreakpoint(const Value& file, const Value& line) {
    Value records = findFileEntry(aBreakpoints, file).at(BP_ENTRY_RECORDS);
    const std::size_t position = findRecordPosition(records, line);
    if (!position) return true;

    const Value record = records.at(position);
    const Value state = record.at(BP_STATE);
    const bool active = state != Value(BP_STATE_TABLE_ONLY) && state != Value(BP_STATE_INVALID);
    releaseMessageFile(aBreakpoints, record, *messageFiles_);
    records.asArray()->remove(position);

    if (programLoaded(handle) && active)
        return debugKernel()->_DBGRESETUSERBREAKPOINT(handle, file, line);
    return true;
}

Value DebugAPI::resetAllBreakpoints() {
    finishMessageFiles(aBreakpoints, *messageFiles_);
    aBreakpoints = Value::array();
    if (programLoaded(handle)) return debugKernel()->_DBGDELETEUSERBREAKPOINTS(handle);
    return true;
}

Value DebugAPI::toggleBreakpoint(const Value& file, const Value& line) {
    Value record = findBreakpointRecord(aBreakpoints, file, line);
    const Value state = record.at(BP_STATE);
    const bool loaded = programLoaded(handle);

    if (state == Value(BP_STATE_SET)) {
        if (loaded && !debugKernel()->_DBGRESETUSERBREAKPOINT(handle, file, line).isTrue())
            return BP_STATE_INVALID;
        record.set(BP_STATE, BP_STATE_DISABLED);
        return BP_STATE_DISABLED;
    }
    if (state == Value(BP_STATE_DISABLED)) {
        if (loaded && !debugKernel()->_DBGSETUSERBREAKPOINT(handle, file, line).isTrue())
            return BP_STATE_INVALID;
        const int enabled = loaded ? BP_STATE_SET : BP_STATE_TABLE_ONLY;
        record.set(BP_STATE, enabled);
        return enabled;
    }
    if (state == Value(BP_STATE_TABLE_ONLY)) {
        record.set(BP_STATE, BP_STATE_DISABLED);
        return BP_STATE_DISABLED;
    }
    // Unknown file or line, an invalid record, or a state that is none of the four.
    return BP_STATE_INVALID;
}

Value DebugAPI::getBreakpointState(const Value& file, const Value& line) {
    const Value record = findBreakpointRecord(aBreakpoints, file, line);
    return record.isArray() ? record.at(BP_STATE) : Value(BP_STATE_INVALID);
}

bool DebugAPI::getLineInfoOfFile(const Value& file, Value& lineInfo) {
    // The kernel's answer is not used; the line information arrives in lineInfo. A file name
    // that is no text names no file: the kernel is not asked.
    if (isBreakpointFile(file)) debugKernel()->_DBGREADBREAKPOINTS(handle, file, lineInfo);
    return true;
}

}  // namespace orl
