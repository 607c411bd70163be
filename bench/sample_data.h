// Data the benchmarks hand to the null kernel: system-data records, variable record texts,
// and a program of files and procedures with a call stack through them.
#pragma once

#include <cstddef>
#include <map>
#include <string>

#include "orldapi/core/value.h"

namespace orl::bench {

// A valid system-data record of a local variable with the given handle.
Value variableRecord(long handle, const std::string& name, const std::string& valueText,
                     const std::string& letter);
// n numeric locals "v1".."vn".
Value variableRecords(std::size_t n);
// The record of the element at a position, as the kernel reports elements.
Value elementRecord(long position);
// The kernel's text of one variable record: handle text, token, name, letter, value.
std::string recordText(long handle, const std::string& name, const std::string& letter,
                       const std::string& valueText);

// A program of files with procedures, and a call stack whose frames lie in procedures spread
// over all of them (the last frame in the last file).
struct Program {
    Value files = Value::array();
    std::map<std::string, Value> procedures;
    std::string callStack;
};
Program programOf(std::size_t files, std::size_t proceduresPerFile, std::size_t frames);

}  // namespace orl::bench
