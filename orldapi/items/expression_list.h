// DbgExpressionList: a watch list; its refresh evaluates every expression again instead of
// asking the kernel to refresh variable records.
#pragma once

#include "orldapi/items/expression.h"
#include "orldapi/items/variable_list.h"

namespace orl {

// The value text a watch shows while its get expression cannot be evaluated.
inline constexpr char INACCESSIBLE_VALUE[] = "(Inaccessible Value)";

class ORLDAPI_API DbgExpressionList : public DBGVariableList {
public:
    void init(std::shared_ptr<DebugAPI> owner = nullptr) override;
    using DBGVariableList::add;
    // Appends a read-only watch; answers 1.
    long add(const Value& name, const Value& getExpression) override;
    // 0 or 1; watches that cannot be evaluated are reported as changed (kind 1) and show
    // "(Inaccessible Value)".
    int refresh(Value& changes) override;
    std::string toString() const override;
    std::string className() const override;
    std::shared_ptr<Object> deepCopy() const override;

protected:
    virtual std::shared_ptr<DbgExpression> createExpr(const Value& name, const Value& getExpression,
                                                      const Value& setTemplate = {});
    // Fills the snapshot by evaluating every watch again; answers 1.
    Value refreshVarList(Value& snapshot, const Value& refreshType) override;
    std::shared_ptr<DBGVariableList> newListOfSameClass() const override;
    // A detached watch is carried over as a watch, with its get expression and set template.
    VariablePtr detachedCopy(const VariablePtr& variable) const override;
    // A watch whose data type changed takes the new record itself and stays a watch.
    VariablePtr replaceForTypeChange(std::size_t position, const VariablePtr& current,
                                     const Value& record) override;
};

ORLDAPI_API const ClassOf<DbgExpressionList>& DBGEXPRESSIONLIST();

}  // namespace orl
