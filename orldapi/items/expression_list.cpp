// DbgExpressionList: creates watches, re-evaluates them on refresh, marks the ones that can no
// longer be evaluated, carries watches over when detaching and renders itself as text.
#include "orldapi/items/expression_list.h"

#include <algorithm>

#include "orldapi/core/deep_copy.h"
#include "orldapi/core/value_text.h"

namespace orl {
namespace {

std::shared_ptr<DbgExpression> asExpression(const ItemPtr& item) {
    return std::dynamic_pointer_cast<DbgExpression>(item);
}

// Turns the last change record into kind 4 when it was appended by this pass (at or after
// firstNew), is for the position and the variable there is no longer valid.
void markInvalid(Value& changes, std::size_t firstNew, std::size_t position,
                 const VariablePtr& variable) {
    const std::size_t last = changes.len();
    if (last == 0 || last < firstNew || variable->getValid()) return;
    Value record = changes.at(last);
    if (record.at(1).isNumber() && record.at(1).asInteger() == static_cast<long long>(position))
        record.set(2, CHANGE_INVALID);
}

}  // namespace

void DbgExpressionList::init(std::shared_ptr<DebugAPI> owner) { DBGVariableList::init(owner); }

std::shared_ptr<DbgExpression> DbgExpressionList::createExpr(const Value& name,
                                                             const Value& getExpression,
                                                             const Value& setTemplate) {
    auto expression = DBGEXPRESSION().New();
    expression->setName(name);
    expression->setStorageType(STORAGE_RESULT);
    expression->setGetExpr(getExpression);
    expression->setSetExpr(setTemplate);
    expression->setOwner(oOwner);
    expression->create();
    return expression;
}

long DbgExpressionList::add(const Value& name, const Value& getExpression) {
    DBGList::add(createExpr(name, getExpression));
    return 1;
}

Value DbgExpressionList::refreshVarList(Value& snapshot, const Value&) {
    const std::size_t n = std::min(snapshot.len(), oCollection->len());
    for (std::size_t position = 1; position <= n; ++position) {
        if (const auto expression = asExpression(oCollection->get(position))) {
            snapshot.set(position, expression->loadValue());
        } else {
            // A plain variable has nothing to evaluate: it stays as it is.
            Value record = snapshot.at(position);
            record.set(SD_CHANGED, 0);
        }
    }
    return 1;
}

int DbgExpressionList::refreshCollVars(const Value& snapshot, Value& changes) {
    int changed = 0;
    const std::size_t firstNew = changes.len() + 1;
    const std::size_t n = std::min(snapshot.len(), oCollection->len());
    for (std::size_t position = 1; position <= n; ++position) {
        const Value record = snapshot.at(position);
        if (!record.isArray()) continue;
        auto variable = std::dynamic_pointer_cast<DBGVariable>(oCollection->get(position));
        if (!variable) continue;
        const bool typeChanged =
            (record.at(SD_CHANGED).asInteger() & (CHG_VALUE | CHG_TYPE)) == (CHG_VALUE | CHG_TYPE);
        bool took = false;
        if (typeChanged && !asExpression(variable)) {
            // A plain variable is re-created for its new type, as in any variable list.
            variable = DBGVariable::createVar(record.at(SD_TYPE), oOwner, record);
            oCollection->set(position, variable);
            took = true;
        } else {
            // A watch takes every record itself, a new type included, so that it keeps its
            // get expression and is evaluated again on the next refresh.
            took = variable->refresh(record);
        }
        if (took) {
            changed = 1;
            changes.append(Value::array({static_cast<double>(position), CHANGE_VALUE}));
        }
        markInvalid(changes, firstNew, position, variable);
    }
    return changed;
}

int DbgExpressionList::refresh(Value& changes) {
    const std::size_t before = changes.isArray() ? changes.len() : 0;
    const int status = DBGVariableList::refresh(changes);
    if (!changes.isArray()) return status;
    // Only the records of this refresh are looked at; a caller's earlier records stay.
    for (std::size_t i = before + 1; i <= changes.len(); ++i) {
        Value change = changes.at(i);
        if (change.at(2).asInteger() != CHANGE_INVALID) continue;
        const auto position = change.at(1).asInteger();
        if (position >= 1) {
            if (const auto expression = std::dynamic_pointer_cast<DBGVariable>(
                    oCollection->get(static_cast<std::size_t>(position)))) {
                expression->setValid(true);
                Value data = expression->getSysData();
                data.set(SD_VALUE_TEXT, INACCESSIBLE_VALUE);
                expression->setSysData(data);
            }
        }
        change.set(2, CHANGE_VALUE);
    }
    return status;
}

std::shared_ptr<DBGVariableList> DbgExpressionList::detachVarToList(std::size_t position) {
    const auto expression = asExpression(oCollection->get(position));
    if (!expression) return DBGVariableList::detachVarToList(position);
    auto copy = DBGEXPRESSION().New(oOwner, orl::deepCopy(expression->getSysData()));
    copy->setGetExpr(expression->getGetExpr());
    // Without arguments the set template comes back unchanged (NIL when there is none).
    copy->setSetExpr(expression->getSetExpr({}));
    auto list = newListOfSameClass();
    if (!list) return nullptr;
    list->setList(expression->getName(), expression->getStorageType(), {copy}, false);
    return list;
}

std::string DbgExpressionList::toString() const {
    std::string text = "Expression Dtype Value;";
    std::size_t count = 0;
    for (const auto& item : *oCollection->elements()) {
        const auto variable = std::dynamic_pointer_cast<DBGVariable>(item);
        if (!variable) continue;
        ++count;
        text += valueToText(variable->getName()) + "  ";
        if (!variable->getValid()) {
            text += "<expression result undefined>";
        } else {
            text += valueToText(variable->getDataType()) + "  " +
                    valueToText(variable->getValue()) + "  ";
        }
        text += variable->getChanged().asNumber() != 0 ? " !!!;" : ";";
    }
    return text + "Sum:" + std::to_string(count);
}

std::string DbgExpressionList::className() const { return "DbgExpressionList"; }

std::shared_ptr<DBGVariableList> DbgExpressionList::newListOfSameClass() const {
    return DBGEXPRESSIONLIST().New(oOwner);
}

ORL_CLASS_FUNCTION(DBGEXPRESSIONLIST, DbgExpressionList, "DbgExpressionList")

}  // namespace orl
