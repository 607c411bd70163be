// DBGVariable: a value of the debuggee as the front end sees it, a thin shell around its system
// data (the kernel's 12-element description), with the converted value, a display
// representation, text forms and the assignment that changes the value in the debuggee.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "orldapi/core/deep_copy.h"
#include "orldapi/items/dbg_item.h"
#include "orldapi/variables/system_data.h"
#include "orldapi/variables/var_representation.h"

namespace orl {

class DBGVariable;
class DbgExploadedVar;
using VariablePtr = std::shared_ptr<DBGVariable>;
using VariableVector = std::vector<VariablePtr>;

class ORLDAPI_API DBGVariable : public DBGItem {
public:
    DBGVariable() = default;

    // Owner (or null) and system data (NIL: a fresh undefined variable).
    virtual void init(std::shared_ptr<DebugAPI> owner, const Value& data);
    void init(std::shared_ptr<DebugAPI> owner = nullptr) override;
    // Marks the variable out of scope (valid false, flags 4) and detaches it; it stays readable.
    std::shared_ptr<DBGItem> destroy() override;
    // Sends "<handle text><path>:=<text>" to the debuggee; the variable itself is not changed.
    virtual bool modify(const Value& text, const Value& letter, Value& error);
    bool modify(const Value& text, const Value& letter = {});
    virtual std::shared_ptr<DBGVariable> setVar(const std::shared_ptr<DBGVariable>& other);
    virtual std::string toString() const;
    // Name, value text, type letter, storage-type name, change letters, ".T."/".F.".
    Value getAsArray() const override;

    // Display styles.
    virtual bool setVarStyleIndex(const Value& index);
    virtual long getVarStyleIndex() const;
    virtual std::shared_ptr<DBGVariable> setRange(const Value& first, const Value& count);
    virtual Value getDisplayStyles() const;

    // Fields of the system data.
    Value getName() const override;
    virtual bool setName(const Value& name);
    virtual Value getHandle() const;
    // Sets the handle and its handle text; answers true (arrays answer the variable).
    virtual Value setHandle(const Value& handle);
    virtual Value getDataType() const;
    virtual bool setDataType(const Value& letter);
    virtual Value getValue() const;
    virtual std::shared_ptr<DBGVariable> setValue(const Value& newValue);
    // The value text in the current display style (NIL for an invalid object).
    virtual Value getValueStr() const;
    virtual void setValueStr(const Value& text);
    virtual Value getExpr() const;
    virtual bool setExpr(const Value& text);
    virtual Value getSysData() const;  // the array itself
    virtual bool setSysData(const Value& data);
    bool getValid() const override;  // field SD_VALID
    void setValid(bool isValid) override;
    virtual Value getChanged() const;
    virtual void setChanged(const Value& flags);
    virtual Value getStorageType() const;
    virtual std::shared_ptr<DBGVariable> setStorageType(const Value& code);
    virtual Value getContext() const;
    virtual std::shared_ptr<DBGVariable> setContext(const Value& context);
    virtual Value getPath() const;
    virtual std::shared_ptr<DBGVariable> setPath(const Value& path);
    virtual std::string getPathExpr() const;

    // Takes the new data when it or the current data carries change flags.
    virtual bool refresh(const Value& data);
    // Arrays and objects explode into a list of their elements; others give null.
    virtual std::shared_ptr<DbgExploadedVar> explode(const Value& first = {},
                                                     const Value& count = {});
    // The elements or members of an array or object; NIL (nullopt) for others.
    virtual std::optional<VariableVector> getElements();

    // The variable this one descends from: itself after init.
    std::shared_ptr<DBGVariable> getOriginal() const;
    void setOriginal(std::shared_ptr<DBGVariable> original);

    const std::shared_ptr<DbgVarRepresentation>& getRepresentation() const { return oRepr; }

    // A new variable of the class that suits the type letter.
    static VariablePtr createVar(const Value& letter, std::shared_ptr<DebugAPI> owner,
                                 const Value& data = {});

    static void INITCLASS();
    std::string className() const override;
    std::shared_ptr<Object> deepCopy() const override;

protected:
    // A variable for one of this variable's parts (an element, a member, a method's result, a
    // cast), made with this variable's owner. A variable with no owner (one read from a record
    // array) hands its own application handle on, so that the part opens in its turn.
    VariablePtr createPartVar(const Value& letter, const Value& data) const;

    // The style-table row {letter, codes, names} of the type; NIL without a row.
    virtual Value listDisplayStyles() const;
    // The type-cast row {letter, names}.
    virtual Value listTypeCasts() const;
    // Deep-copies the state of this variable into a fresh object of the same class: value,
    // representation and system data are copied deeply; the owner and an original other than
    // the variable itself stay shared (they are other objects, not part of this one); an
    // original that is the variable itself becomes the copy itself.
    void copyStateInto(DBGVariable& target) const;
    // The deepCopy of every variable class: a member-wise copy of the object, then the
    // variable state copied deeply into it.
    // The copy is recorded before the state is copied, so a part leading back to the
    // variable finds the copy.
    template <class T>
    static std::shared_ptr<Object> deepCopyOf(const T& source) {
        DeepCopyScope scope;
        auto copy = std::make_shared<T>(source);
        scope.remember(source, copy);
        source.copyStateInto(*copy);
        return copy;
    }
    // This variable as a shared pointer (null when it is not held by one).
    VariablePtr selfPtr() const;

    Value value;
    std::shared_ptr<DbgVarRepresentation> oRepr = DBGVARREPRESENTATION().New();
    Value aSysData = Value::newArray(SD_LENGTH);

private:
    // Tells the collections' names caches of a new name (DBGItem::nameChanged) when it is
    // not the one they were last told of.
    void announceName(const Value& name);

    // The name the collections' names caches were last told of.
    Value announcedName_;
    // Held weakly when it is the variable itself, so a variable does not own itself.
    std::shared_ptr<DBGVariable> oOriginal;
    bool originalIsSelf_ = false;
    // Set once init has given the variable its first system data.
    bool initialised_ = false;
};

ORLDAPI_API const ClassOf<DBGVariable>& DBGVARIABLE();

// Assignment text "<SD_HANDLE_TEXT><path text>:=<text>" evaluated in the debuggee; data
// receives the result. The letter is not used.
ORLDAPI_API bool _DBGMODIFYVAR(Value& data, const Value& text, const Value& letter, Value& error);
// Letters of the set change flags: "v" 1, "d" 2, "V" 4, "R" 8.
ORLDAPI_API std::string CHGCONV(const Value& flags);
// The path text of a path array: "[n]" for a number, ":name" for a name.
ORLDAPI_API std::string pathToText(const Value& path);

}  // namespace orl
