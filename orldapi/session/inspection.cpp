// DebugAPI: inspection and remote calls (placeholder answers until this concern is built).
#include "orldapi/session/debug_api.h"

namespace orl {

VariableVector DebugAPI::getLocalVariables() { return {}; }
VariableVector DebugAPI::getStaticVariables() { return {}; }
VariableVector DebugAPI::getPrivateVariables() { return {}; }
VariableVector DebugAPI::getPublicVariables() { return {}; }
VariableVector DebugAPI::getFieldVariables() { return {}; }
VariablePtr DebugAPI::executeMacro(const Value&) { return nullptr; }
VariablePtr DebugAPI::executeMacro(const Value&, Value&) { return nullptr; }
VariablePtr DebugAPI::callFunc(const Value&, const Value&) { return nullptr; }
Value DebugAPI::callFuncPrivate(const Value&, const Value&) { return {}; }
Value DebugAPI::callClassMethodPrivate(const Value&, const Value&, const Value&) { return {}; }
VariablePtr DebugAPI::callClassMethod(const Value&, const Value&, const Value&) { return nullptr; }
Value DebugAPI::getBaseClassNames(const Value&) { return {}; }

}  // namespace orl
