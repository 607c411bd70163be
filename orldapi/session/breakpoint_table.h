// Internal helpers over the session's breakpoint table ({file, records} entries holding
// 12-element records): input checks, look-ups, new records and the message files records hold.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>

#include "orldapi/core/value.h"
#include "orldapi/session/message_files.h"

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

// The handle of the record's open message file: a descriptor the session opened itself.
// None when the record holds BP_NO_HANDLE, anything that is no handle at all, or a number
// the session did not open (the front end can write any number there).
std::optional<long> openMessageHandle(const Value& record, const MessageFiles& files);

// End of a run for every message file the session opened: each receives one line end and
// is closed once, however many records hold its handle (in table order, then any file no
// record holds any more); every record is marked as holding no file afterwards.
void finishMessageFiles(const Value& table, MessageFiles& files);

// The record leaves the table (or is replaced): its message file is closed, without a line
// end, unless another record of the table still holds the same handle; the record is marked
// as holding no file. Call it while the record is still in the table.
void releaseMessageFile(const Value& table, const Value& record, MessageFiles& files);

}  // namespace orl
