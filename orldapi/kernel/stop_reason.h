// Why the debuggee stopped last: what a run command's answer carries beyond what the
// kernel interface can say, for front ends that show it (reached through ProcessKernel).
#pragma once

#include <string>

#include "orldapi/core/export.h"

namespace orl {

struct ORLDAPI_API StopReason {
    enum class Kind {
        None,          // nothing loaded, or the last run answered no reason
        Entry,         // loaded, before the first line
        Breakpoint,    // at a line that holds a breakpoint
        Step,          // a step ended
        StopRequest,   // _DBGSTOP ended the run
        RuntimeError,  // an unhandled runtime error, at the failing line; see description
        Ended,         // the program ended
    };
    Kind kind = Kind::None;
    std::string description;  // the runtime error's description; "" for the other kinds
};

}  // namespace orl
