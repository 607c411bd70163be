// variable_list (placeholder answers until this part is built).
#include "orldapi/items/variable_list.h"

namespace orl {

void DBGVariableList::init(std::shared_ptr<DebugAPI> owner) { DBGList::init(owner); }
void DBGVariableList::setVars(const VariableVector&) {}
std::shared_ptr<DBGVariableList> DBGVariableList::setList(const Value&, const Value&,
                                                          const VariableVector&, bool) {
    return nullptr;
}
std::shared_ptr<DBGItem> DBGVariableList::destroy() { return nullptr; }
long DBGVariableList::add(const Value&, const Value&) { return 0; }
int DBGVariableList::refresh(Value&) { return 0; }
Value DBGVariableList::getItems(std::size_t) const { return {}; }
VariablePtr DBGVariableList::getVariable(std::size_t) const { return nullptr; }
VariableVector DBGVariableList::getVariables() const { return {}; }
bool DBGVariableList::setVarStyleIndex(std::size_t, const Value&) { return false; }
std::shared_ptr<DBGVariableList> DBGVariableList::detachVarToList(std::size_t) { return nullptr; }
Value DBGVariableList::modifyVar(std::size_t, const Value&, const Value&, Value&) { return {}; }
Value DBGVariableList::save() const { return {}; }
std::shared_ptr<DBGVariableList> DBGVariableList::restore(std::shared_ptr<DebugAPI>, const Value&) {
    return nullptr;
}
std::string DBGVariableList::toString() const { return {}; }
std::size_t DBGVariableList::findItem(const Value&) const { return 0; }
std::string DBGVariableList::className() const { return "DBGVariableList"; }
int DBGVariableList::refreshCollVars(const Value&, Value&) { return 0; }
Value DBGVariableList::refreshVarList(Value&, const Value&) { return {}; }
Value DBGVariableList::copyVarList() const { return {}; }
std::shared_ptr<DBGVariableList> DBGVariableList::newListOfSameClass() const { return nullptr; }
void DBGVariableList::recordContext() {}
ORL_CLASS_FUNCTION(DBGVARIABLELIST, DBGVariableList, "DBGVariableList")
void DbgAdaptedVarList::init(std::shared_ptr<DebugAPI> owner) { DBGVariableList::init(owner); }
std::string DbgAdaptedVarList::className() const { return "DbgAdaptedVarList"; }
std::shared_ptr<DBGVariableList> DbgAdaptedVarList::newListOfSameClass() const { return nullptr; }
ORL_CLASS_FUNCTION(DBGADAPTEDVARLIST, DbgAdaptedVarList, "DbgAdaptedVarList")
void DbgExploadedVar::init(std::shared_ptr<DebugAPI> owner) { DBGVariableList::init(owner); }
std::shared_ptr<DbgExploadedVar> DbgExploadedVar::add(const VariablePtr&, const VariablePtr&) {
    return nullptr;
}
int DbgExploadedVar::refresh(Value&) { return 0; }
std::string DbgExploadedVar::className() const { return "DbgExploadedVar"; }
std::shared_ptr<DBGVariableList> DbgExploadedVar::newListOfSameClass() const { return nullptr; }
ORL_CLASS_FUNCTION(DBGEXPLOADEDVAR, DbgExploadedVar, "DbgExploadedVar")
Value CLONE(const Value&) { return {}; }

}  // namespace orl
