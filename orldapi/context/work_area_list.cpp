// DBGWorkAreaList: reading the open work areas from the debuggee and selecting one of them.
#include "orldapi/context/work_area_list.h"

#include <algorithm>
#include <optional>

#include "orldapi/core/value_text.h"
#include "orldapi/variables/records.h"
#include "orldapi/variables/system_data.h"

namespace orl {

ORL_CLASS_FUNCTION(DBGWORKAREALIST, DBGWorkAreaList, "DBGWorkAreaList")

namespace {

constexpr int STATUS_UNCHANGED = 0;
constexpr int STATUS_CHANGED = 1;
constexpr int STATUS_REBUILT = 2;

// The value text of an evaluation in the debuggee; nothing when it fails.
std::optional<std::string> evaluate(const std::string& expression, const char* letter = nullptr) {
    Value data;
    if (!_DBGEXECUTEMACROSTR(expression, data)) return std::nullopt;
    if (letter && data.at(SD_TYPE) != Value(letter)) return std::nullopt;
    return data.at(SD_VALUE_TEXT).asString();
}

// The number of the work area an expression gives; nothing when it fails.
std::optional<double> evaluateNumber(const std::string& expression) {
    const auto text = evaluate(expression);
    if (!text) return std::nullopt;
    return textToValue(*text, "N").asNumber();
}

// An alias can stand inside a double-quoted text only when it cannot end the quotes or the
// line: no double quote and no control character.
bool fitsInQuotes(const Value& alias) {
    if (!alias.isString()) return false;
    const std::string& text = alias.asString();
    return std::none_of(text.begin(), text.end(),
                        [](char c) { return c == '"' || static_cast<unsigned char>(c) < 0x20; });
}

// A work area number as its text: digits only.
bool isAreaNumber(const Value& select) {
    if (!select.isString() || select.asString().empty()) return false;
    const std::string& text = select.asString();
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

Value workAreaEntry(double number, const Value& alias, bool isCurrent) {
    Value entry = Value::newArray(WA_LENGTH);
    for (std::size_t field = 1; field <= WA_LENGTH; ++field) entry.set(field, 0);
    entry.set(WA_SELECT, valueToText(number));
    entry.set(WA_ALIAS, alias);
    entry.set(WA_TYPE, "WA");
    entry.set(WA_CURRENT, isCurrent);
    return entry;
}

}  // namespace

void DBGWorkAreaList::init(std::shared_ptr<DebugAPI> owner) {
    DBGVariableList::init(std::move(owner));
    current = 0;
}

Value DBGWorkAreaList::refreshVarList(Value& snapshot, const Value&) {
    int status = STATUS_UNCHANGED;
    // An answer that is not an array of aliases counts as a failed evaluation.
    const auto aliasText = evaluate("WorkSpaceList()", "A");
    if (!aliasText) return status;
    const Value aliases = CHARA2VAR(*aliasText, "A");
    if (!aliases.isArray()) return status;
    const auto currentArea = evaluateNumber("Select()");
    if (!currentArea) return status;

    const std::size_t n = aliases.len();
    if (n != snapshot.len()) status = STATUS_REBUILT;
    Value entries = Value::newArray(n);
    for (std::size_t i = 1; i <= n; ++i) {
        const Value alias = aliases.at(i);
        // An alias that could leave the quotes is not evaluated at all.
        if (!fitsInQuotes(alias)) return status;
        const auto area = evaluateNumber("Select(\"" + alias.asString() + "\")");
        if (!area) return status;
        Value entry = workAreaEntry(*area, alias, *area == *currentArea);
        if (status == STATUS_REBUILT) {
            entry.set(WA_CHANGED, 1);
        } else {
            // The number counts as well: it is what setCurrent selects the area by.
            const Value old = snapshot.at(i);
            if (entry.at(WA_ALIAS) != old.at(WA_ALIAS) ||
                entry.at(WA_CURRENT) != old.at(WA_CURRENT) ||
                entry.at(WA_SELECT) != old.at(WA_SELECT)) {
                entry.set(WA_CHANGED, 1);
                status = STATUS_CHANGED;
            }
        }
        entries.set(i, entry);
    }
    snapshot = entries;
    return status;
}

bool DBGWorkAreaList::setCurrent(std::size_t position) {
    const auto area = std::dynamic_pointer_cast<DBGWorkArea>(getVariable(position));
    if (!area) return false;
    // The area is selected by its number, never by its alias, so no text of the
    // debuggee's ends up in the expression.
    const Value select = area->getSelect();
    if (!isAreaNumber(select)) return false;
    if (!evaluate("dbSelectArea('" + select.asString() + "')")) return false;
    if (current != 0) {
        if (const auto previous = std::dynamic_pointer_cast<DBGWorkArea>(getVariable(current)))
            previous->setCurrent(false);
    }
    area->setCurrent(true);
    current = position;
    return true;
}

std::shared_ptr<DBGVariableList> DBGWorkAreaList::newListOfSameClass() const {
    return DBGWORKAREALIST().New(getOwner());
}

std::string DBGWorkAreaList::className() const { return "DBGWorkAreaList"; }

std::shared_ptr<Object> DBGWorkAreaList::deepCopy() const { return deepCopyOf(*this); }

}  // namespace orl
