// DebugAPI: the call stack resolved to source files (placeholder answer until it is built).
#include "orldapi/session/debug_api.h"

namespace orl {

std::vector<std::string> DebugAPI::getCallStack() { return {}; }

}  // namespace orl
