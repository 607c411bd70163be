// expression (placeholder answers until this part is built).
#include "orldapi/items/expression.h"

namespace orl {

void DbgExpression::init(std::shared_ptr<DebugAPI> owner, const Value& data) {
    DBGVariable::init(owner, data);
}
std::shared_ptr<DbgExpression> DbgExpression::create() { return nullptr; }
bool DbgExpression::refresh(const Value&) { return false; }
std::shared_ptr<DbgExpression> DbgExpression::convert() const { return nullptr; }
Value DbgExpression::loadValue() const { return {}; }
Value DbgExpression::getSetExpr(const std::vector<Value>&) const { return {}; }
Value DbgExpression::getGetExpr() const { return {}; }
bool DbgExpression::setSetExpr(const Value&) { return false; }
bool DbgExpression::setGetExpr(const Value&) { return false; }
void DbgExpression::setReadAfterWrite(bool) {}
bool DbgExpression::modify(const Value&, const Value&, Value&) { return false; }
std::string DbgExpression::className() const { return "DbgExpression"; }
std::shared_ptr<Object> DbgExpression::deepCopy() const {
    return std::make_shared<DbgExpression>(*this);
}
ORL_CLASS_FUNCTION(DBGEXPRESSION, DbgExpression, "DbgExpression")

}  // namespace orl
