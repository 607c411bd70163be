// DBGObjVariable: an object of the debuggee: members read through the kernel (own and inherited),
// methods called in the debuggee, and the object seen as one of its base classes.
#pragma once

#include "orldapi/variables/dbg_variable.h"

namespace orl {

class ORLDAPI_API DBGObjVariable : public DBGVariable {
public:
    using DBGVariable::init;
    void init(std::shared_ptr<DebugAPI> owner, const Value& data) override;
    Value getValueStr() const override;
    void setValueStr(const Value& text) override;
    virtual Value getProperty(const Value& ignored = {}) const;
    virtual Value getClassName() const;
    virtual VariablePtr callMethod(const Value& method, const Value& arguments = {});
    virtual Value callMethodPrivate(const Value& method, const Value& arguments = {});
    virtual std::shared_ptr<DBGObjVariable> castToBaseClass(const Value& className);
    std::optional<VariableVector> getElements() override;
    std::shared_ptr<DbgExploadedVar> explode(const Value& first = {},
                                             const Value& count = {}) override;

    std::string className() const override;
    std::shared_ptr<Object> deepCopy() const override;

protected:
    // Reads the members at the level into members (left as it is when the member
    // text is empty); answers their number.
    virtual long _dbgReadMembers(const Value& objectHandle, std::optional<VariableVector>& members,
                                 long level);
};

ORLDAPI_API const ClassOf<DBGObjVariable>& DBGOBJVARIABLE();

// The text before the first ";" of a member line ("" without one); position receives
// the position of that ";" (0 without one).
ORLDAPI_API std::string _DBGGETIVARHANDLE(const Value& line, Value& position);

}  // namespace orl
