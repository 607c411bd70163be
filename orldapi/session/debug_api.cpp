// DebugAPI: the class function and the parts of the class that belong to no single concern.
#include "orldapi/session/debug_api.h"

#include "orldapi/session/breakpoint_table.h"
#include "orldapi/session/message_files.h"

namespace orl {

ORL_CLASS_FUNCTION(DEBUGAPI, DebugAPI, "DebugAPI")

DebugAPI::DebugAPI() : messageFiles_(std::make_unique<MessageFiles>()) {}

DebugAPI::~DebugAPI() {
    // A session let go without unload or reset still owns the message files its breakpoints
    // opened: they end as at the end of a run, so no descriptor outlives the session. The
    // kernel is not called here; releasing the program is unload's work.
    try {
        finishMessageFiles(aBreakpoints, *messageFiles_);
    } catch (...) {
        // Nothing may leave a destructor; a file that cannot be finished stays as it is.
    }
}

void DebugAPI::INITCLASS() {}

std::string DebugAPI::className() const { return "DebugAPI"; }

}  // namespace orl
