// object_variable (placeholder answers until this part is built).
#include "orldapi/variables/object_variable.h"

namespace orl {

void DBGObjVariable::init(std::shared_ptr<DebugAPI> owner, const Value& data) {
    DBGVariable::init(owner, data);
}
Value DBGObjVariable::getValueStr() const { return {}; }
void DBGObjVariable::setValueStr(const Value&) {}
Value DBGObjVariable::getProperty(const Value&) const { return {}; }
Value DBGObjVariable::getClassName() const { return {}; }
VariablePtr DBGObjVariable::callMethod(const Value&, const Value&) { return nullptr; }
Value DBGObjVariable::callMethodPrivate(const Value&, const Value&) { return {}; }
std::shared_ptr<DBGObjVariable> DBGObjVariable::castToBaseClass(const Value&) { return nullptr; }
std::optional<VariableVector> DBGObjVariable::getElements() { return std::nullopt; }
std::shared_ptr<DbgExploadedVar> DBGObjVariable::explode(const Value&, const Value&) {
    return nullptr;
}
std::string DBGObjVariable::className() const { return "DBGObjVariable"; }
std::shared_ptr<Object> DBGObjVariable::deepCopy() const {
    return std::make_shared<DBGObjVariable>(*this);
}
long DBGObjVariable::_dbgReadMembers(const Value&, std::optional<VariableVector>&, long) {
    return 0;
}
ORL_CLASS_FUNCTION(DBGOBJVARIABLE, DBGObjVariable, "DBGObjVariable")
std::string _DBGGETIVARHANDLE(const Value&, Value&) { return {}; }

}  // namespace orl
