// Internal helpers over the session's breakpoint table ({file, records} entries holding
// 12-element records): input checks, look-ups, new records and the message files records hold.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>

#include "orldapi/core/value.h"

namespace orl {

// True when a program is loaded: the session's handle is a number other than 0.
bool programLoaded(const Value& handle);

// A file name the table accepts: a text.
bool isBreakpointFile(const Value& file);
// A line the table accepts: a whole number of at least 1.
bool isBreakpointLine(const Value& line);

// A new record for the line with the starting values of every other element.
Value newBreakpointRecord(const Value& line);

// The file entry with exactly that name; NIL when the table has none.
Value findFileEntry(const Value& table, const Value& file);
// The records array of a file entry; a damaged entry gets an empty one back.
Value entryRecords(const Value& entry);
// The position of the line's record within a records array; 0 when none.
std::size_t findRecordPosition(const Value& records, const Value& line);
// The line's record of the file, the record itself; NIL when the table has none.
Value findBreakpointRecord(const Value& table, const Value& file, const Value& line);

// Runs the function for every record of every file entry, in table order.
void forEachBreakpointRecord(const Value& table,
                             const std::function<void(const Value& fileName, Value& record)>& fn);

// The handle of the record's open message file; none when it holds BP_NO_HANDLE or
// anything that is no handle at all.
std::optional<long> openMessageHandle(const Value& record);

// End of a run for every message file of the table: each open file receives one line end
// and is closed once, however many records hold its handle; every record is marked as
// holding no file afterwards.
void finishMessageFiles(const Value& table);

// The record leaves the table (or is replaced): its message file is closed, without a line
// end, unless another record of the table still holds the same handle; the record is marked
// as holding no file. Call it while the record is still in the table.
void releaseMessageFile(const Value& table, const Value& record);

}  // namespace orl
