// array_variable (placeholder answers until this part is built).
#include "orldapi/variables/array_variable.h"

namespace orl {

void DBGArrayVariable::init(std::shared_ptr<DebugAPI> owner, const Value& data) {
    DBGVariable::init(owner, data);
}
Value DBGArrayVariable::getValueStr() const { return {}; }
std::optional<VariableVector> DBGArrayVariable::getElements() { return std::nullopt; }
long DBGArrayVariable::calcLength() { return 0; }
long DBGArrayVariable::getLength(const Value&) { return 0; }
Value DBGArrayVariable::setHandle(const Value&) { return {}; }
std::shared_ptr<DbgExploadedVar> DBGArrayVariable::explode(const Value&, const Value&) {
    return nullptr;
}
std::string DBGArrayVariable::getPathExpr() const { return {}; }
bool DBGArrayVariable::refresh(const Value&) { return false; }
std::string DBGArrayVariable::className() const { return "DBGArrayVariable"; }
std::shared_ptr<Object> DBGArrayVariable::deepCopy() const {
    return std::make_shared<DBGArrayVariable>(*this);
}
ORL_CLASS_FUNCTION(DBGARRAYVARIABLE, DBGArrayVariable, "DBGArrayVariable")

}  // namespace orl
