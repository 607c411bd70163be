// DbgExploadedVar: the list of the elements or members of one exploded array or object
// variable; it empties itself once the copy of the original it keeps is found invalid.
#include "orldapi/items/variable_list.h"

namespace orl {

ORL_CLASS_FUNCTION(DBGEXPLOADEDVAR, DbgExploadedVar, "DbgExploadedVar")

void DbgExploadedVar::init(std::shared_ptr<DebugAPI> owner) {
    DBGVariableList::init(std::move(owner));
}

std::shared_ptr<DbgExploadedVar> DbgExploadedVar::add(const VariablePtr& explodedVariable,
                                                      const VariablePtr& originalVariable) {
    // Throws std::bad_weak_ptr when the list is not held by a shared pointer.
    const auto self = std::static_pointer_cast<DbgExploadedVar>(shared_from_this());
    // Without an exploded variable the earlier contents stay as they were.
    if (!explodedVariable) return self;
    // Refresh later tests this clone's validity, not that of the caller's variable.
    original = originalVariable ? CLONE(Value(originalVariable)).as<DBGVariable>() : nullptr;
    nSType = originalVariable ? originalVariable->getStorageType() : Value(0);
    exploded = explodedVariable;
    // A variable that yields no elements leaves an empty list.
    setVars(explodedVariable->getElements().value_or(VariableVector{}));
    return self;
}

int DbgExploadedVar::refresh(Value& changes) {
    // A list filled without an original answers unchanged here and never reaches the base refresh.
    if (!original) return 0;
    if (!original->getValid()) {
        clear();
        // Dropping the original makes the next refresh answer 0, so the emptying is reported as a
        // rebuild just once.
        original = nullptr;
        return 2;
    }
    return DBGVariableList::refresh(changes);
}

std::string DbgExploadedVar::className() const { return "DbgExploadedVar"; }

std::shared_ptr<Object> DbgExploadedVar::deepCopy() const { return deepCopyOf(*this); }

void DbgExploadedVar::copyStateInto(DBGList& target) const {
    DBGVariableList::copyStateInto(target);
    auto& list = static_cast<DbgExploadedVar&>(target);
    // The member-wise copy still points to the source's clone; cloning again gives each list its
    // own original.
    list.original = original ? CLONE(Value(original)).as<DBGVariable>() : nullptr;
}

std::shared_ptr<DBGVariableList> DbgExploadedVar::newListOfSameClass() const {
    return DBGEXPLOADEDVAR().New(getOwner());
}

}  // namespace orl
