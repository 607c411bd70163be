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
    // The runtime error's description; for a stop request the kernel made because a signal
    // stopped the program, what stopped it ("the debuggee is stopped (SIGSTOP)"); "" else.
    std::string description;
};

}  // namespace orl
