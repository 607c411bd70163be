// DebugAPI: source and procedure navigation (placeholder answers until this concern is built).
#include "orldapi/session/debug_api.h"

namespace orl {

Value DebugAPI::getCurrentFile() { return {}; }
Value DebugAPI::getCurrentLine() { return {}; }
Value DebugAPI::getModules() { return {}; }
Value DebugAPI::getFiles() { return {}; }
Value DebugAPI::addSourcePath(const Value&) { return {}; }
Value DebugAPI::searchForSourceFile(const Value&) { return {}; }
Value DebugAPI::getFilesOfModule(const Value&) { return {}; }
Value DebugAPI::getModuleOfFile(const Value&) { return {}; }
Value DebugAPI::getProcedures() { return {}; }
Value DebugAPI::getProceduresOfModule(const Value&) { return {}; }
Value DebugAPI::getProceduresOfFile(const Value&) { return {}; }
std::string DebugAPI::demangle(const std::string&) { return {}; }
std::string DebugAPI::revertDemangled(const std::string&) { return {}; }
Value DebugAPI::getFirstLineOfProcedure(const Value&, const Value&) { return {}; }
Value DebugAPI::getProcedureAtLine(const Value&, const Value&) { return {}; }
Value DebugAPI::setProcedure(const Value&, const Value&, const Value&) { return {}; }
Value DebugAPI::getCurrentFrame() { return {}; }

}  // namespace orl
