// DBGVariableList: the list behind a variable window. Filled by asking the kernel for the
// variables that match a name and a storage type, kept current by a refresh that hands the
// kernel a snapshot of the system data and reports the changed positions.
#pragma once

#include <memory>
#include <string>

#include "orldapi/items/dbg_list.h"
#include "orldapi/variables/dbg_variable.h"

namespace orl {

// Change-record kinds.
inline constexpr int CHANGE_VALUE = 1;    // value or type changed
inline constexpr int CHANGE_INVALID = 4;  // refreshed and now invalid
// Added to the refresh type of an auto-load list.
inline constexpr long AUTO_LOAD_BIT = 16384;

class ORLDAPI_API DBGVariableList : public DBGList {
public:
    void init(std::shared_ptr<DebugAPI> owner = nullptr) override;
    // Destroys the current variables and adopts the given ones.
    virtual void setVars(const VariableVector& variables);
    virtual std::shared_ptr<DBGVariableList> setList(const Value& name, const Value& storageType,
                                                     const VariableVector& variables,
                                                     bool autoLoad);
    std::shared_ptr<DBGItem> destroy() override;
    using DBGList::add;
    // Loads the matching variables from the kernel and appends them; answers their number.
    virtual long add(const Value& name, const Value& storageType);
    // 0 nothing changed, 1 changed in place ({position, kind} appended to changes), 2 rebuilt.
    using DBGList::refresh;
    int refresh(Value& changes) override;
    using DBGList::getItems;
    // The display row of the variable at the position; NIL when there is none.
    virtual Value getItems(std::size_t position) const;
    virtual VariablePtr getVariable(std::size_t position) const;
    virtual VariableVector getVariables() const;
    virtual bool setVarStyleIndex(std::size_t position, const Value& styleIndex);
    // A new list of the same class holding a copy of the variable at the position.
    virtual std::shared_ptr<DBGVariableList> detachVarToList(std::size_t position);
    // The variable's modify result; NIL when there is no variable at the position.
    virtual Value modifyVar(std::size_t position, const Value& newValue, const Value& type,
                            Value& result);
    // {{name, storage type, context}, ...} in list order.
    virtual Value save() const;
    static std::shared_ptr<DBGVariableList> restore(std::shared_ptr<DebugAPI> owner,
                                                    const Value& saved);
    virtual std::string toString() const;
    // The first variable whose name equals the name exactly; 0 when none.
    virtual std::size_t findItem(const Value& name) const;

    std::string className() const override;
    // A list of the same class with deep copies of its variables and instance variables.
    std::shared_ptr<Object> deepCopy() const override;

protected:
    void copyStateInto(DBGList& target) const override;
    virtual int refreshCollVars(const Value& snapshot, Value& changes);
    // Hands the snapshot to the kernel, which updates it in place; answers its status.
    virtual Value refreshVarList(Value& snapshot, const Value& refreshType);
    // A deep copy of every variable's system data, in list order.
    virtual Value copyVarList() const;
    // A new, empty list of the same class with the same owner (for detaching).
    virtual std::shared_ptr<DBGVariableList> newListOfSameClass() const;
    // The variable that a detached list holds for the given one: by default a new variable
    // of its data type made from a deep copy of its system data.
    virtual VariablePtr detachedCopy(const VariablePtr& variable) const;
    // The record at the position came back with a new data type: by default a new variable
    // is made from it and stored at the position (the old one is destroyed). Answers the
    // variable now at the position.
    virtual VariablePtr replaceForTypeChange(std::size_t position, const VariablePtr& current,
                                             const Value& record);
    // Asks the kernel for the three values of its current context into aCurrContext.
    void recordContext();
    // A variable for every record of the kernel (records that are not arrays are skipped),
    // appended in order; answers how many were appended.
    std::size_t appendRecords(const Value& records);

    Value cName;
    Value nSType = 0;
    bool lAutoLoad = false;
    Value aCurrContext;
};

ORLDAPI_API const ClassOf<DBGVariableList>& DBGVARIABLELIST();

// A variable list in auto-load mode: refreshes carry the auto-load bit and the kernel's
// current context is recorded after each load and refresh.
class ORLDAPI_API DbgAdaptedVarList : public DBGVariableList {
public:
    void init(std::shared_ptr<DebugAPI> owner = nullptr) override;
    std::string className() const override;
    std::shared_ptr<Object> deepCopy() const override;

protected:
    std::shared_ptr<DBGVariableList> newListOfSameClass() const override;
};

ORLDAPI_API const ClassOf<DbgAdaptedVarList>& DBGADAPTEDVARLIST();

// The list of the elements or members of one exploded array or object variable.
class ORLDAPI_API DbgExploadedVar : public DBGVariableList {
public:
    void init(std::shared_ptr<DebugAPI> owner = nullptr) override;
    using DBGVariableList::add;
    virtual std::shared_ptr<DbgExploadedVar> add(const VariablePtr& explodedVariable,
                                                 const VariablePtr& originalVariable);
    using DBGVariableList::refresh;
    int refresh(Value& changes) override;
    std::string className() const override;
    std::shared_ptr<Object> deepCopy() const override;

protected:
    // The kept copy of the original is the list's own and is copied as well; the exploded
    // variable is another object and stays shared.
    void copyStateInto(DBGList& target) const override;
    std::shared_ptr<DBGVariableList> newListOfSameClass() const override;

    VariablePtr original;  // a deep copy of the original; null once found invalid
    VariablePtr exploded;
};

ORLDAPI_API const ClassOf<DbgExploadedVar>& DBGEXPLOADEDVAR();

// A deep, independent copy of any value; objects with all their instance variables.
ORLDAPI_API Value CLONE(const Value& value);

}  // namespace orl
