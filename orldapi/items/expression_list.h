// DbgExpressionList: a watch list; its refresh evaluates every expression again instead of
// asking the kernel to refresh variable records.
#pragma once

#include "orldapi/items/expression.h"
#include "orldapi/items/variable_list.h"

namespace orl {

class ORLDAPI_API DbgExpressionList : public DBGVariableList {
public:
    void init(std::shared_ptr<DebugAPI> owner = nullptr) override;
    using DBGVariableList::add;
    // Appends a read-only watch; answers 1.
    long add(const Value& name, const Value& getExpression) override;
    int refresh(Value& changes) override;
    std::string toString() const override;
    std::string className() const override;

protected:
    virtual std::shared_ptr<DbgExpression> createExpr(const Value& name, const Value& getExpression,
                                                      const Value& setTemplate = {});
    Value refreshVarList(Value& snapshot, const Value& refreshType) override;
    std::shared_ptr<DBGVariableList> newListOfSameClass() const override;
};

ORLDAPI_API const ClassOf<DbgExpressionList>& DBGEXPRESSIONLIST();

}  // namespace orl
