// DebugAPI: user breakpoint processing (placeholder answers until this concern is built).
#include "orldapi/session/debug_api.h"

namespace orl {

bool DebugAPI::ProcessUserBreakpoint(bool&) { return false; }

}  // namespace orl
