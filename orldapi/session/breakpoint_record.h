// Layout of the breakpoint table: file entries {file, records} and 12-element breakpoint records.
#pragma once

#include <cstddef>

namespace orl {

// A file entry of the table.
inline constexpr std::size_t BP_ENTRY_FILE = 1;     // file name as first given
inline constexpr std::size_t BP_ENTRY_RECORDS = 2;  // the file's records in the order set

// A breakpoint record.
inline constexpr std::size_t BP_LINE = 1;
inline constexpr std::size_t BP_STATE = 2;
inline constexpr std::size_t BP_CONDITION = 3;     // expression text, ".T." or ".F."
inline constexpr std::size_t BP_FIRST_HIT = 4;     // first hit that may stop
inline constexpr std::size_t BP_LAST_HIT = 5;      // last hit that may stop; -1 no limit
inline constexpr std::size_t BP_EVERY_NTH = 6;     // stop on every n-th hit from BP_FIRST_HIT
inline constexpr std::size_t BP_HIT_COUNT = 7;
inline constexpr std::size_t BP_STOP = 8;          // true: stop; false: message only
inline constexpr std::size_t BP_MESSAGE_ACTION = 9;
inline constexpr std::size_t BP_MESSAGE_TEMPLATE = 10;
inline constexpr std::size_t BP_MESSAGE_FILE = 11;
inline constexpr std::size_t BP_MESSAGE_HANDLE = 12;  // open message file; -1 none
inline constexpr std::size_t BP_RECORD_LENGTH = 12;

// States (BP_STATE).
inline constexpr int BP_STATE_TABLE_ONLY = 0;  // no program loaded
inline constexpr int BP_STATE_SET = 1;
inline constexpr int BP_STATE_INVALID = 2;  // the kernel refused it
inline constexpr int BP_STATE_DISABLED = 3;

// Message actions (BP_MESSAGE_ACTION).
inline constexpr int BP_MESSAGE_NONE = 0;
inline constexpr int BP_MESSAGE_TO_FILE = 1;
inline constexpr int BP_MESSAGE_TO_SINK = 2;

// Values a new record starts with (besides its line and state).
inline constexpr const char* BP_DEFAULT_CONDITION = ".T.";
inline constexpr int BP_DEFAULT_FIRST_HIT = 1;
inline constexpr int BP_NO_LAST_HIT = -1;  // BP_LAST_HIT: no limit
inline constexpr int BP_DEFAULT_EVERY_NTH = 1;
inline constexpr const char* BP_DEFAULT_TEMPLATE =
    "BREAKPOINT AT %ProcName()+\"(), LINE: \"+LTrim(Str(ProcLine()))%";
inline constexpr long BP_NO_HANDLE = -1;  // BP_MESSAGE_HANDLE: no file open

// What an open message file receives when the library closes it at the end of a run.
inline constexpr const char* BP_MESSAGE_FILE_END = "\r\n";

}  // namespace orl
