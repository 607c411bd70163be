// Internal helpers over the session's breakpoint table: checks, look-ups and message files.
#include "orldapi/session/breakpoint_table.h"

#include <cmath>

#include "orldapi/session/breakpoint_record.h"

namespace orl {

// Looks up, checks and repairs entries of the breakpoint table that DebugAPI passes in along with
// its MessageFiles; no state is kept here. A look-up goes from file entry to records array to
// record, and a miss travels on as NIL or position 0 instead of an error. Copies of a table Value
// share the same array, so a change made through a returned record shows in the table. A front end
// can write into those arrays too, so shapes and handles are checked again at each use.
bool programLoaded(const Value& handle) { return handle.isNumber() && handle.asNumber() != 0; }

bool isBreakpointFile(const Value& file) { return file.isString(); }

bool isBreakpointLine(const Value& line) {
    if (!line.isNumber()) return false;
    const double number = line.asNumber();
    // The isfinite test is needed because infinity equals its own floor and would pass as whole.
    // 2.5 fails, since its floor is 2.
    return std::isfinite(number) && number >= 1 && std::floor(number) == number;
}

Value newBreakpointRecord(const Value& line) {
    Value record = Value::newArray(BP_RECORD_LENGTH);
    record.set(BP_LINE, line);
    record.set(BP_STATE, BP_STATE_TABLE_ONLY);
    record.set(BP_CONDITION, BP_DEFAULT_CONDITION);
    record.set(BP_FIRST_HIT, BP_DEFAULT_FIRST_HIT);
    record.set(BP_LAST_HIT, BP_NO_LAST_HIT);
    record.set(BP_EVERY_NTH, BP_DEFAULT_EVERY_NTH);
    record.set(BP_HIT_COUNT, 0);
    record.set(BP_STOP, true);
    record.set(BP_MESSAGE_ACTION, BP_MESSAGE_NONE);
    record.set(BP_MESSAGE_TEMPLATE, BP_DEFAULT_TEMPLATE);
    record.set(BP_MESSAGE_FILE, "");
    record.set(BP_MESSAGE_HANDLE, BP_NO_HANDLE);
    return record;
}

Value findFileEntry(const Value& table, const Value& file) {
    if (!isBreakpointFile(file)) return {};
    for (std::size_t i = 1; i <= table.len(); ++i) {
        const Value entry = table.at(i);
        if (entry.isArray() && entry.at(BP_ENTRY_FILE) == file) return entry;
    }
    return {};
}

Value entryRecords(const Value& entry) {
    Value records = entry.at(BP_ENTRY_RECORDS);
    if (!records.isArray() && entry.isArray()) {
        // The table is handed out by reference; a caller may have broken an entry.
        records = Value::array();
        // Storing the new array back through a copy of the entry still reaches the table. Without
        // this, setBreakpoint would append its record to an array that the table does not hold.
        Value(entry).set(BP_ENTRY_RECORDS, records);
    }
    return records;
}

std::size_t findRecordPosition(const Value& records, const Value& line) {
    if (!isBreakpointLine(line)) return 0;
    for (std::size_t i = 1; i <= records.len(); ++i)
        if (records.at(i).at(BP_LINE) == line) return i;
    return 0;
}

Value findBreakpointRecord(const Value& table, const Value& file, const Value& line) {
    const Value records = findFileEntry(table, file).at(BP_ENTRY_RECORDS);
    const std::size_t position = findRecordPosition(records, line);
    // Positions start at 1, which leaves 0 free to mean no record.
    return position ? records.at(position) : Value{};
}

void forEachBreakpointRecord(const Value& table,
                             const std::function<void(const Value& fileName, Value& record)>& fn) {
    for (std::size_t i = 1; i <= table.len(); ++i) {
        const Value entry = table.at(i);
        const Value fileName = entry.at(BP_ENTRY_FILE);
        const Value records = entry.at(BP_ENTRY_RECORDS);
        for (std::size_t j = 1; j <= records.len(); ++j) {
            Value record = records.at(j);
            if (record.isArray()) fn(fileName, record);
        }
    }
}

std::optional<long> openMessageHandle(const Value& record, const MessageFiles& files) {
    const Value handle = record.at(BP_MESSAGE_HANDLE);
    if (!handle.isNumber()) return std::nullopt;
    const double number = handle.asNumber();
    // Handles are small whole numbers; anything else cannot name an open file.
    if (!std::isfinite(number) || number < 0 || number > 2147483647.0 ||
        std::floor(number) != number)
        return std::nullopt;
    // The range test above keeps this conversion defined even where long has 32 bits: 2147483648
    // has already been turned away, as has 1.5.
    const long descriptor = static_cast<long>(number);
    if (!files.owns(descriptor)) return std::nullopt;
    return descriptor;
}

void finishMessageFiles(const Value& table, MessageFiles& files) {
    forEachBreakpointRecord(table, [&files](const Value&, Value& record) {
        if (const auto handle = openMessageHandle(record, files)) files.finish(*handle);
        // The mark comes after the handle was read, and is also set on records whose number the
        // session does not own.
        record.set(BP_MESSAGE_HANDLE, BP_NO_HANDLE);
    });
    // Files whose records left the table, or whose element 12 the front end overwrote.
    files.finishAll();
}

void releaseMessageFile(const Value& table, const Value& record, MessageFiles& files) {
    const auto handle = openMessageHandle(record, files);
    if (!handle) return;
    bool sharedWithOther = false;
    forEachBreakpointRecord(table, [&](const Value&, Value& other) {
        // The record itself must be left out, or it would count as its own sharer and the file
        // would never close. If two records hold handle 7, releasing the first only marks it -1;
        // releasing the second finds no other holder and closes 7.
        if (other != record && openMessageHandle(other, files) == handle) sharedWithOther = true;
    });
    if (!sharedWithOther) files.close(*handle);
    Value(record).set(BP_MESSAGE_HANDLE, BP_NO_HANDLE);
}

}  // namespace orl
