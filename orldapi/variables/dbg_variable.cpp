// dbg_variable (placeholder answers until this part is built).
#include "orldapi/variables/dbg_variable.h"

namespace orl {

void DBGVariable::init(std::shared_ptr<DebugAPI> owner, const Value& data) {
    DBGItem::init(owner);
    (void)data;
}
void DBGVariable::init(std::shared_ptr<DebugAPI> owner) { DBGItem::init(owner); }
std::shared_ptr<DBGItem> DBGVariable::destroy() { return nullptr; }
bool DBGVariable::modify(const Value&, const Value&, Value&) { return false; }
bool DBGVariable::modify(const Value&, const Value&) { return false; }
std::shared_ptr<DBGVariable> DBGVariable::setVar(const std::shared_ptr<DBGVariable>&) {
    return nullptr;
}
std::string DBGVariable::toString() const { return {}; }
Value DBGVariable::getAsArray() const { return {}; }
bool DBGVariable::setVarStyleIndex(const Value&) { return false; }
long DBGVariable::getVarStyleIndex() const { return 0; }
std::shared_ptr<DBGVariable> DBGVariable::setRange(const Value&, const Value&) { return nullptr; }
Value DBGVariable::getDisplayStyles() const { return {}; }
Value DBGVariable::getName() const { return {}; }
bool DBGVariable::setName(const Value&) { return false; }
Value DBGVariable::getHandle() const { return {}; }
Value DBGVariable::setHandle(const Value&) { return {}; }
Value DBGVariable::getDataType() const { return {}; }
bool DBGVariable::setDataType(const Value&) { return false; }
Value DBGVariable::getValue() const { return {}; }
std::shared_ptr<DBGVariable> DBGVariable::setValue(const Value&) { return nullptr; }
Value DBGVariable::getValueStr() const { return {}; }
void DBGVariable::setValueStr(const Value&) {}
Value DBGVariable::getExpr() const { return {}; }
bool DBGVariable::setExpr(const Value&) { return false; }
Value DBGVariable::getSysData() const { return {}; }
bool DBGVariable::setSysData(const Value&) { return false; }
bool DBGVariable::getValid() const { return false; }
void DBGVariable::setValid(bool) {}
Value DBGVariable::getChanged() const { return {}; }
void DBGVariable::setChanged(const Value&) {}
Value DBGVariable::getStorageType() const { return {}; }
std::shared_ptr<DBGVariable> DBGVariable::setStorageType(const Value&) { return nullptr; }
Value DBGVariable::getContext() const { return {}; }
std::shared_ptr<DBGVariable> DBGVariable::setContext(const Value&) { return nullptr; }
Value DBGVariable::getPath() const { return {}; }
std::shared_ptr<DBGVariable> DBGVariable::setPath(const Value&) { return nullptr; }
std::string DBGVariable::getPathExpr() const { return {}; }
bool DBGVariable::refresh(const Value&) { return false; }
std::shared_ptr<DbgExploadedVar> DBGVariable::explode(const Value&, const Value&) {
    return nullptr;
}
std::optional<VariableVector> DBGVariable::getElements() { return std::nullopt; }
std::shared_ptr<DBGVariable> DBGVariable::getOriginal() const {
    return originalIsSelf_ ? nullptr : oOriginal;
}
void DBGVariable::setOriginal(std::shared_ptr<DBGVariable>) {}
VariablePtr DBGVariable::createVar(const Value&, std::shared_ptr<DebugAPI>, const Value&) {
    return nullptr;
}
void DBGVariable::INITCLASS() {}
std::string DBGVariable::className() const { return "DBGVariable"; }
std::shared_ptr<Object> DBGVariable::deepCopy() const {
    return std::make_shared<DBGVariable>(*this);
}
Value DBGVariable::listDisplayStyles() const { return {}; }
Value DBGVariable::listTypeCasts() const { return {}; }
void DBGVariable::copyStateInto(DBGVariable&) const {}
ORL_CLASS_FUNCTION(DBGVARIABLE, DBGVariable, "DBGVariable")
bool _DBGMODIFYVAR(Value&, const Value&, const Value&, Value&) { return false; }
std::string CHGCONV(const Value&) { return {}; }
std::string pathToText(const Value&) { return {}; }

}  // namespace orl
