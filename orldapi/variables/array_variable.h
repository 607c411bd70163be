// DBGArrayVariable: an array of the debuggee; its length is asked of the debuggee and its
// elements are fetched by range only when the user explodes it.
#pragma once

#include "orldapi/variables/dbg_variable.h"

namespace orl {

class ORLDAPI_API DBGArrayVariable : public DBGVariable {
public:
    using DBGVariable::init;
    void init(std::shared_ptr<DebugAPI> owner, const Value& data) override;
    Value getValueStr() const override;
    std::optional<VariableVector> getElements() override;
    // Asked of the debuggee; -1 without a handle or when the evaluation failed.
    virtual long calcLength();
    virtual long getLength(const Value& recompute = {});
    Value setHandle(const Value& handle) override;
    std::shared_ptr<DbgExploadedVar> explode(const Value& first = {},
                                             const Value& count = {}) override;
    std::string getPathExpr() const override;
    bool refresh(const Value& data) override;

    std::string className() const override;
    std::shared_ptr<Object> deepCopy() const override;

protected:
    long length = -1;
    Value aPath;
};

ORLDAPI_API const ClassOf<DBGArrayVariable>& DBGARRAYVARIABLE();

}  // namespace orl
