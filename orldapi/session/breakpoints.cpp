// DebugAPI: breakpoint table (placeholder answers until this concern is built).
#include "orldapi/session/debug_api.h"

namespace orl {

Value DebugAPI::getBreakpointsOfFile(const Value&) { return {}; }
Value DebugAPI::getBreakpointOfFile(const Value&, const Value&) { return {}; }
bool DebugAPI::modifyBreakpoint(const Value&, const Value&) { return false; }
Value DebugAPI::getAllBreakpoints() { return {}; }
Value DebugAPI::setBreakpoint(const Value&, const Value&) { return {}; }
Value DebugAPI::resetBreakpoint(const Value&, const Value&) { return {}; }
Value DebugAPI::resetAllBreakpoints() { return {}; }
Value DebugAPI::toggleBreakpoint(const Value&, const Value&) { return {}; }
Value DebugAPI::getBreakpointState(const Value&, const Value&) { return {}; }
bool DebugAPI::getLineInfoOfFile(const Value&, Value&) { return false; }

}  // namespace orl
