// DebugAPI: threads and call stack (placeholder answers until this concern is built).
#include "orldapi/session/debug_api.h"

namespace orl {

std::vector<std::shared_ptr<DBGThread>> DebugAPI::getThreads() { return {}; }
std::shared_ptr<DBGThread> DebugAPI::getCurrentThread() { return nullptr; }
Value DebugAPI::getCurrentThreadId() { return {}; }
std::vector<std::string> DebugAPI::getCallStack() { return {}; }

}  // namespace orl
