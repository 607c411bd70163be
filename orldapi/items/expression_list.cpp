// expression_list (placeholder answers until this part is built).
#include "orldapi/items/expression_list.h"

namespace orl {

void DbgExpressionList::init(std::shared_ptr<DebugAPI> owner) { DBGVariableList::init(owner); }
long DbgExpressionList::add(const Value&, const Value&) { return 0; }
int DbgExpressionList::refresh(Value&) { return 0; }
std::string DbgExpressionList::toString() const { return {}; }
std::string DbgExpressionList::className() const { return "DbgExpressionList"; }
std::shared_ptr<DbgExpression> DbgExpressionList::createExpr(const Value&, const Value&,
                                                             const Value&) {
    return nullptr;
}
Value DbgExpressionList::refreshVarList(Value&, const Value&) { return {}; }
std::shared_ptr<DBGVariableList> DbgExpressionList::newListOfSameClass() const { return nullptr; }
ORL_CLASS_FUNCTION(DBGEXPRESSIONLIST, DbgExpressionList, "DbgExpressionList")

}  // namespace orl
