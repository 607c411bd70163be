// DbgExpression: a watch, a variable whose value comes from evaluating an expression text in
// the debuggee, with an optional set template that assigns a new value.
#pragma once

#include <vector>

#include "orldapi/variables/dbg_variable.h"

namespace orl {

// Storage type of every watch.
inline constexpr int STORAGE_RESULT = 128;

class ORLDAPI_API DbgExpression : public DBGVariable {
public:
    using DBGVariable::init;
    void init(std::shared_ptr<DebugAPI> owner, const Value& data) override;
    // Loads the first value and clears the change mark.
    virtual std::shared_ptr<DbgExpression> create();
    bool refresh(const Value& data) override;
    virtual std::shared_ptr<DbgExpression> convert() const;
    // A new system-data record holding the evaluated get expression.
    virtual Value loadValue() const;
    // The set template with the placeholder "\$%n" replaced by argument n: a text argument as
    // it stands (source text), any other value as its literal (toSourceLiteral). NIL without
    // a template, or when an argument put in has no literal (an object, a code block).
    virtual Value getSetExpr(const std::vector<Value>& arguments) const;
    virtual Value getGetExpr() const;
    virtual bool setSetExpr(const Value& setTemplate);
    virtual bool setGetExpr(const Value& getExpression);
    virtual void setReadAfterWrite(bool readAfterWrite);
    using DBGVariable::modify;
    bool modify(const Value& text, const Value& letter, Value& error) override;

    std::string className() const override;
    std::shared_ptr<Object> deepCopy() const override;

protected:
    Value cGetExpr;
    Value cSetExpr;
    bool lReadAfterWrite = false;
};

ORLDAPI_API const ClassOf<DbgExpression>& DBGEXPRESSION();

}  // namespace orl
