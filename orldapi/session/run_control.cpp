// DebugAPI: run control and run state (placeholder answers until this concern is built).
#include "orldapi/session/debug_api.h"

namespace orl {

Value DebugAPI::stepOver() { return {}; }
Value DebugAPI::redoStepOver() { return {}; }
Value DebugAPI::stepBack() { return {}; }
Value DebugAPI::stepInto() { return {}; }
Value DebugAPI::go() { return {}; }
bool DebugAPI::goUntil(const Value&, const Value&) { return false; }
Value DebugAPI::stop() { return {}; }
Value DebugAPI::killDebuggee() { return {}; }
Value DebugAPI::isRunning() { return {}; }
Value DebugAPI::isIdle() { return {}; }
Value DebugAPI::getLastError() { return {}; }
std::string DebugAPI::getLastMessage() { return {}; }
Value DebugAPI::getExitCode() { return {}; }
std::string DebugAPI::getExitMessage() { return {}; }
std::string DebugAPI::getExplanation(const Value&) { return {}; }
std::string DebugAPI::getLastErrorStr() { return {}; }

std::string DebugAPI::checkForErrorLog() { return {}; }

}  // namespace orl
