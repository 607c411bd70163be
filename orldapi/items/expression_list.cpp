// DbgExpressionList: creates watches, re-evaluates them on refresh, marks the ones that can no
// longer be evaluated, carries watches over when detaching and renders itself as text.
#include "orldapi/items/expression_list.h"

#include <algorithm>

#include "orldapi/core/deep_copy.h"
#include "orldapi/core/value_text.h"

namespace orl {
namespace {

// Fields of a change record {position, kind}.
constexpr std::size_t CHANGE_RECORD_POSITION = 1;
constexpr std::size_t CHANGE_RECORD_KIND = 2;

// Answers null for a missing item as well as for one of another kind, so callers need a single
// test to tell watches from plain variables.
std::shared_ptr<DbgExpression> asExpression(const ItemPtr& item) {
    return std::dynamic_pointer_cast<DbgExpression>(item);
}

}  // namespace

void DbgExpressionList::init(std::shared_ptr<DebugAPI> owner) { DBGVariableList::init(owner); }

// The name, storage type, both expressions and the owner are all in place before create() runs.
// add() passes no set template, so an empty value goes to setSetExpr.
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

// The second argument is an expression here, not a storage type as in the base class: the kernel
// is not queried, and one new watch is appended.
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
            // A change flag copied along from the variable's system data would otherwise reach
            // refreshCollVars as a new change.
            record.set(SD_CHANGED, 0);
        }
    }
    // Any status but 2 sends the base refresh on to compare the snapshot item by item; 2 would
    // make it clear the list and rebuild it.
    return 1;
}

int DbgExpressionList::refresh(Value& changes) {
    // Taken before the base call, which appends to the same array: with 2 earlier records the loop
    // starts at 3. A non-array is replaced by a fresh one there, hence 0.
    const std::size_t before = changes.isArray() ? changes.len() : 0;
    const int status = DBGVariableList::refresh(changes);
    if (!changes.isArray()) return status;
    // Only the records of this refresh are looked at; a caller's earlier records stay.
    for (std::size_t i = before + 1; i <= changes.len(); ++i) {
        Value change = changes.at(i);
        if (change.at(CHANGE_RECORD_KIND).asInteger() != CHANGE_INVALID) continue;
        const auto position = change.at(CHANGE_RECORD_POSITION).asInteger();
        if (const auto watch =
                position >= 1 ? getVariable(static_cast<std::size_t>(position)) : nullptr) {
            // Valid again, so toString prints the text set below instead of its undefined marker.
            // The system data is fetched after this call, so writing it back keeps whatever
            // setValid changed in it.
            watch->setValid(true);
            Value data = watch->getSysData();
            data.set(SD_VALUE_TEXT, INACCESSIBLE_VALUE);
            watch->setSysData(data);
        }
        // The caller sees an ordinary change: {3, 4} becomes {3, 1}. This happens even when no
        // variable is found at the position.
        change.set(CHANGE_RECORD_KIND, CHANGE_VALUE);
    }
    return status;
}

std::string DbgExpressionList::toString() const {
    std::string text = "Expression Dtype Value;";
    std::size_t count = 0;
    for (const auto& item : *oCollection->elements()) {
        const auto variable = std::dynamic_pointer_cast<DBGVariable>(item);
        if (!variable) continue;
        // Counts variables only, while the base class reports the length of the whole collection.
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
    return text + "Sum:" + numberToText(static_cast<double>(count));
}

std::string DbgExpressionList::className() const { return "DbgExpressionList"; }

// The class adds no fields, so the inherited copyStateInto is enough; a new field would need an
// override of it.
std::shared_ptr<Object> DbgExpressionList::deepCopy() const { return deepCopyOf(*this); }

// detachVarToList fills this list through setList. In a plain variable list, a detached watch
// would be refreshed by the kernel instead of being evaluated.
std::shared_ptr<DBGVariableList> DbgExpressionList::newListOfSameClass() const {
    return DBGEXPRESSIONLIST().New(oOwner);
}

VariablePtr DbgExpressionList::detachedCopy(const VariablePtr& variable) const {
    const auto expression = std::dynamic_pointer_cast<DbgExpression>(variable);
    if (!expression) return DBGVariableList::detachedCopy(variable);
    // The deep copy keeps later changes to the detached watch's system data away from the
    // original.
    auto copy = DBGEXPRESSION().New(oOwner, orl::deepCopy(expression->getSysData()));
    copy->setGetExpr(expression->getGetExpr());
    // Without arguments the set template comes back unchanged (NIL when there is none).
    copy->setSetExpr(expression->getSetExpr({}));
    return copy;
}

VariablePtr DbgExpressionList::replaceForTypeChange(std::size_t position,
                                                    const VariablePtr& current,
                                                    const Value& record) {
    if (!asExpression(current))
        return DBGVariableList::replaceForTypeChange(position, current, record);
    // The base version would store a new variable at the position and destroy the watch, losing
    // its expressions. The same object is returned because refreshCollVars next checks its
    // validity.
    current->setSysData(record);
    return current;
}

ORL_CLASS_FUNCTION(DBGEXPRESSIONLIST, DbgExpressionList, "DbgExpressionList")

}  // namespace orl
