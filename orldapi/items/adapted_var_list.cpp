// DbgAdaptedVarList: a variable list in auto-load mode (the auto-load bit on every refresh and
// the kernel's context recorded after each load and refresh).
#include "orldapi/items/variable_list.h"

namespace orl {

ORL_CLASS_FUNCTION(DBGADAPTEDVARLIST, DbgAdaptedVarList, "DbgAdaptedVarList")

void DbgAdaptedVarList::init(std::shared_ptr<DebugAPI> owner) {
    DBGVariableList::init(std::move(owner));
    lAutoLoad = true;
}

std::string DbgAdaptedVarList::className() const { return "DbgAdaptedVarList"; }

std::shared_ptr<Object> DbgAdaptedVarList::deepCopy() const { return deepCopyOf(*this); }

std::shared_ptr<DBGVariableList> DbgAdaptedVarList::newListOfSameClass() const {
    return DBGADAPTEDVARLIST().New(getOwner());
}

}  // namespace orl
