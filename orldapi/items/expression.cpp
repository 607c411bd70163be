// DbgExpression: a watch whose value comes from evaluating its get expression in the debuggee,
// and whose set template, filled with the new value, assigns it.
#include "orldapi/items/expression.h"

#include <cctype>
#include <optional>
#include <string>

#include "orldapi/core/deep_copy.h"
#include "orldapi/core/error.h"
#include "orldapi/core/value_text.h"
#include "orldapi/variables/records.h"

namespace orl {
namespace {

constexpr char kPlaceholder[] = "\\$%";
constexpr std::size_t kPlaceholderLength = sizeof(kPlaceholder) - 1;

// The source text an argument stands for: a text as it is (the caller's source text), any
// other value as the literal that rebuilds it in the debuggee (a date as SToD("yyyymmdd"),
// an array element text in a delimiter it does not contain); nothing for a value without one.
std::optional<std::string> argumentText(const Value& argument) {
    if (argument.isString()) return argument.asString();
    return toSourceLiteral(argument);
}

}  // namespace

void DbgExpression::init(std::shared_ptr<DebugAPI> owner, const Value& data) {
    DBGVariable::init(owner, data);
    lReadAfterWrite = false;
}

std::shared_ptr<DbgExpression> DbgExpression::create() {
    refresh(loadValue());
    setChanged(0);
    return std::dynamic_pointer_cast<DbgExpression>(selfPtr());
}

bool DbgExpression::refresh(const Value& data) { return DBGVariable::refresh(data); }

std::shared_ptr<DbgExpression> DbgExpression::convert() const {
    auto converted = DBGEXPRESSION().New(oOwner);
    if (const VariablePtr self = selfPtr()) {
        converted->setVar(self);
    } else {
        converted->setSysData(aSysData);  // not held by a shared pointer: the data alone
    }
    return converted;
}

Value DbgExpression::loadValue() const {
    Value copy = orl::deepCopy(aSysData);
    copy.set(SD_CHANGED, 0);
    if (!cGetExpr.isString()) {
        // Without a text there is nothing to evaluate: the record reads as a failed
        // evaluation would leave it, and the kernel is not asked.
        copy.set(SD_VALID, false);
        copy.set(SD_CHANGED, CHG_VALIDITY);
        return copy;
    }
    Value error;
    _DBGEXECUTEMACROSTR(cGetExpr, copy, error);
    return copy;
}

// Placeholders are replaced in one pass from left to right: the digits after "\$%" are read
// as one number, so "\$%10" is argument 10 and never argument 1 followed by "0", and the
// text of an argument is inserted as it is, never searched for placeholders itself.
Value DbgExpression::getSetExpr(const std::vector<Value>& arguments) const {
    if (!cSetExpr.isString() || cSetExpr.asString().empty()) return {};
    const std::string& pattern = cSetExpr.asString();
    std::string result;
    std::size_t pos = 0;
    while (pos < pattern.size()) {
        const std::size_t found = pattern.find(kPlaceholder, pos);
        if (found == std::string::npos) {
            result.append(pattern, pos, std::string::npos);
            break;
        }
        result.append(pattern, pos, found - pos);
        std::size_t end = found + kPlaceholderLength;
        while (end < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[end])))
            ++end;
        const std::string digits =
            pattern.substr(found + kPlaceholderLength, end - found - kPlaceholderLength);
        // Digits beyond any argument count make no argument number (and cannot overflow).
        const std::size_t number =
            digits.empty() || digits.size() > 9 ? 0 : static_cast<std::size_t>(parseNumber(digits));
        if (number >= 1 && number <= arguments.size()) {
            // A value that cannot be written as source text leaves no assignment to send.
            const auto text = argumentText(arguments[number - 1]);
            if (!text) return {};
            result += *text;
        } else {
            result.append(pattern, found, end - found);
        }
        pos = end;
    }
    return result;
}

Value DbgExpression::getGetExpr() const { return cGetExpr; }

bool DbgExpression::setSetExpr(const Value& setTemplate) {
    cSetExpr = setTemplate;
    return true;
}

bool DbgExpression::setGetExpr(const Value& getExpression) {
    cGetExpr = getExpression;
    return true;
}

void DbgExpression::setReadAfterWrite(bool readAfterWrite) { lReadAfterWrite = readAfterWrite; }

bool DbgExpression::modify(const Value& text, const Value&, Value& error) {
    if (!cSetExpr.isString() || cSetExpr.asString().empty()) {
        error = Value(std::make_shared<Error>("Expression is readonly", 77));
        return false;
    }
    const Value assignment = getSetExpr({text});
    if (assignment.isNil()) {
        error = Value(std::make_shared<Error>("The new value cannot be written as source text"));
        return false;
    }
    // The evaluation's record is dropped: the watch shows the new value at its next refresh.
    Value copy = orl::deepCopy(aSysData);
    return _DBGEXECUTEMACROSTR(assignment, copy, error);
}

std::string DbgExpression::className() const { return "DbgExpression"; }

std::shared_ptr<Object> DbgExpression::deepCopy() const { return deepCopyOf(*this); }

ORL_CLASS_FUNCTION(DBGEXPRESSION, DbgExpression, "DbgExpression")

}  // namespace orl
