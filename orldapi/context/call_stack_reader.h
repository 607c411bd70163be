// Library-internal: reading the kernel's call-stack text into entries and resolving each
// entry to the source file of its procedure with the session's navigation.
#pragma once

#include <string>
#include <vector>

#include "orldapi/core/value.h"

namespace orl {

class DebugAPI;

// One entry: "prefix:line:procedure:file" when resolved, otherwise as the kernel gave it
// (trimmed and demangled).
struct CallStackEntry {
    std::string text;
    bool resolved = false;
};

// Cuts a call-stack text at its line feeds: every line that ends in a line feed is an
// entry, even an empty one; the text after the last line feed only when it is not empty.
std::vector<std::string> splitCallStackText(const std::string& text);

// Reads the call stack of the application handle from the kernel and resolves its entries,
// in the kernel's order; no entries when the kernel does not answer true. Files and their
// procedures are read from the session at most once per stop: the session keeps them until
// its next run or step command (or another program, or another source path).
std::vector<CallStackEntry> readCallStack(DebugAPI& session, const Value& appHandle);

}  // namespace orl
