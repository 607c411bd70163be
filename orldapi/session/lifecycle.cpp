// DebugAPI: lifecycle (placeholder answers until this concern is built).
#include "orldapi/session/debug_api.h"

namespace orl {

void DebugAPI::init() {  }
Value DebugAPI::reset() { return {}; }
std::shared_ptr<DebugAPI> DebugAPI::setAutoFocus(const Value&) { return shared_from_this(); }
bool DebugAPI::load(const Value&, const Value&, const Value&, const Value&) { return false; }
std::shared_ptr<DebugAPI> DebugAPI::setIsDebugTrue() { return shared_from_this(); }
Value DebugAPI::exeHasDebugInfo() { return {}; }
Value DebugAPI::unload() { return {}; }
Value DebugAPI::getActiveProcesses() { return {}; }

}  // namespace orl
