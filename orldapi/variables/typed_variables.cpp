// typed_variables (placeholder answers until this part is built).
#include "orldapi/variables/typed_variables.h"

namespace orl {

void DbgNumericVariable::init(std::shared_ptr<DebugAPI> owner, const Value& data) {
    DBGVariable::init(owner, data);
}
Value DbgNumericVariable::getValueStr() const { return {}; }
bool DbgNumericVariable::parseString() { return false; }
std::string DbgNumericVariable::className() const { return "DbgNumericVariable"; }
std::shared_ptr<Object> DbgNumericVariable::deepCopy() const {
    return std::make_shared<DbgNumericVariable>(*this);
}
void DbgDateVariable::init(std::shared_ptr<DebugAPI> owner, const Value& data) {
    DBGVariable::init(owner, data);
}
Value DbgDateVariable::getValueStr() const { return {}; }
std::string DbgDateVariable::className() const { return "DbgDateVariable"; }
std::shared_ptr<Object> DbgDateVariable::deepCopy() const {
    return std::make_shared<DbgDateVariable>(*this);
}
void DbgLogicVariable::init(std::shared_ptr<DebugAPI> owner, const Value& data) {
    DBGVariable::init(owner, data);
}
Value DbgLogicVariable::getValueStr() const { return {}; }
std::string DbgLogicVariable::className() const { return "DbgLogicVariable"; }
std::shared_ptr<Object> DbgLogicVariable::deepCopy() const {
    return std::make_shared<DbgLogicVariable>(*this);
}
void DbgUndefVariable::init(std::shared_ptr<DebugAPI> owner, const Value& data) {
    DBGVariable::init(owner, data);
}
Value DbgUndefVariable::getValueStr() const { return {}; }
std::string DbgUndefVariable::className() const { return "DbgUndefVariable"; }
std::shared_ptr<Object> DbgUndefVariable::deepCopy() const {
    return std::make_shared<DbgUndefVariable>(*this);
}
void DbgCharVariable::init(std::shared_ptr<DebugAPI> owner, const Value& data) {
    DBGVariable::init(owner, data);
}
Value DbgCharVariable::getValueStr() const { return {}; }
std::string DbgCharVariable::className() const { return "DbgCharVariable"; }
std::shared_ptr<Object> DbgCharVariable::deepCopy() const {
    return std::make_shared<DbgCharVariable>(*this);
}
ORL_CLASS_FUNCTION(DBGNUMERICVARIABLE, DbgNumericVariable, "DbgNumericVariable")
ORL_CLASS_FUNCTION(DBGDATEVARIABLE, DbgDateVariable, "DbgDateVariable")
ORL_CLASS_FUNCTION(DBGLOGICVARIABLE, DbgLogicVariable, "DbgLogicVariable")
ORL_CLASS_FUNCTION(DBGUNDEFVARIABLE, DbgUndefVariable, "DbgUndefVariable")
ORL_CLASS_FUNCTION(DBGCHARVARIABLE, DbgCharVariable, "DbgCharVariable")

}  // namespace orl
