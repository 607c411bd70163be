// environment_views (placeholder answers until this part is built).
#include "orldapi/items/environment_views.h"

namespace orl {

void DbgSetList::init(std::shared_ptr<DebugAPI> owner) { DbgExpressionList::init(owner); }
long DbgSetList::add(const Value&, const Value&) { return 0; }
std::string DbgSetList::className() const { return "DbgSetList"; }
std::shared_ptr<DBGVariableList> DbgSetList::newListOfSameClass() const { return nullptr; }
void DbgSetLocaleList::init(std::shared_ptr<DebugAPI> owner) { DbgExpressionList::init(owner); }
long DbgSetLocaleList::add(const Value&, const Value&) { return 0; }
std::string DbgSetLocaleList::className() const { return "DbgSetLocaleList"; }
std::shared_ptr<DBGVariableList> DbgSetLocaleList::newListOfSameClass() const { return nullptr; }
void DbgMemoryState::init(std::shared_ptr<DebugAPI> owner) { DbgExpressionList::init(owner); }
long DbgMemoryState::add() { return 0; }
std::string DbgMemoryState::className() const { return "DbgMemoryState"; }
std::shared_ptr<DBGVariableList> DbgMemoryState::newListOfSameClass() const { return nullptr; }
ORL_CLASS_FUNCTION(DBGSETLIST, DbgSetList, "DbgSetList")
ORL_CLASS_FUNCTION(DBGSETLOCALELIST, DbgSetLocaleList, "DbgSetLocaleList")
ORL_CLASS_FUNCTION(DBGMEMORYSTATE, DbgMemoryState, "DbgMemoryState")
const std::vector<std::string>& settingNames() {
    static const std::vector<std::string> none;
    return none;
}
const std::vector<std::string>& localeSettingNames() {
    static const std::vector<std::string> none;
    return none;
}

}  // namespace orl
