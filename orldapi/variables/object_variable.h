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
    // The method's result as a variable; null when the call is not possible or fails.
    virtual VariablePtr callMethod(const Value& method, const Value& arguments = {}) const;
    // The method's result as a value; NIL when the call is not possible or fails.
    virtual Value callMethodPrivate(const Value& method, const Value& arguments = {}) const;
    // The object seen as the named base class; null unless the debuggee answers an object.
    virtual std::shared_ptr<DBGObjVariable> castToBaseClass(const Value& className) const;
    // Own members, then each super class's, in the order of the kernel's member text; NIL
    // (nullopt) when the member text is empty.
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

private:
    // A member variable from its handle text and the text after the ";" of its line
    // ("<name> <letter>:<separator><value text>"); null when that text holds no ":".
    VariablePtr memberFromLine(const std::string& handleText, const std::string& rest);
    // Calls and casts need an object of the debuggee and an application handle.
    bool canCall() const;
    // The handle text followed by the path text: how source text names the object.
    std::string receiverText() const;
    // Whether the super class of that handle text may be read now: not beyond the deepest
    // level read, not beyond the most super classes read for one object, and not while its
    // own members are being read further up (a class that names itself, or a class it
    // descends from, among its super classes).
    bool mayReadSuperClass(const std::string& handleText, long level) const;

    // The super classes whose members are being read, outermost first, and how many more
    // may be read for this object.
    std::vector<std::string> superClassesInReading_;
    long superClassReadsLeft_ = 0;
};

ORLDAPI_API const ClassOf<DBGObjVariable>& DBGOBJVARIABLE();

// The text before the first ";" of a member line ("" without one); position receives
// the position of that ";" (0 without one).
ORLDAPI_API std::string _DBGGETIVARHANDLE(const Value& line, Value& position);

}  // namespace orl
