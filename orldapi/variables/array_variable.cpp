// DBGArrayVariable: the array's length asked of the debuggee, its path text, its elements
// fetched by range as variables, and its explosion into a list of those elements.
#include "orldapi/variables/array_variable.h"

#include "orldapi/core/value_text.h"
#include "orldapi/items/variable_list.h"
#include "orldapi/session/kernel.h"
#include "orldapi/variables/typed_variables.h"

namespace orl {
namespace {

// Value texts longer than this are replaced by the length in the default styles.
constexpr std::size_t LONG_VALUE_TEXT = 32;
// The length is read from the typed answer "N: 42" starting at this character.
constexpr std::size_t LENGTH_TEXT_START = 3;

std::string namePart(const Value& name) {
    if (name.isString()) return name.asString();
    return name.isNil() ? std::string() : valueToText(name);
}

}  // namespace

ORL_CLASS_FUNCTION(DBGARRAYVARIABLE, DBGArrayVariable, "DBGArrayVariable")

void DBGArrayVariable::init(std::shared_ptr<DebugAPI> owner, const Value& data) {
    DBGVariable::init(std::move(owner), data);
    length = calcLength();
    oRepr->startPos = 1;
    oRepr->len = length;
}

Value DBGArrayVariable::getValueStr() const {
    const Value text = DBGVariable::getValueStr();
    if (oRepr->style == DEBUG_STYLE_USER) return text;
    // The length as getLength gives it: a length still unknown is asked of the debuggee
    // again. Showing a value asks nothing else of the variable, so this is no real change.
    if (text.isString() && text.asString().size() > LONG_VALUE_TEXT)
        return "Array Len=" +
               numberToText(static_cast<double>(const_cast<DBGArrayVariable*>(this)->getLength()));
    return text;
}

std::optional<VariableVector> DBGArrayVariable::getElements() {
    VariableVector elements;
    // Positions below 1 name no element; the kernel is not asked.
    if (oRepr->startPos < 1) return elements;
    const Value records = debugKernel()->_DBGGETELEMENTS(getAppHandle(), aSysData,
                                                         Value(oRepr->startPos), Value(oRepr->len));
    // An answer that is not an array holds no elements.
    if (!records.isArray()) return elements;

    const Value arrayPath = aSysData.at(SD_PATH);
    const std::string arrayName = namePart(aSysData.at(SD_NAME));
    const VariablePtr arrayOriginal = getOriginal();
    elements.reserve(records.len());
    for (std::size_t index = 1; index <= records.len(); ++index) {
        Value record = records.at(index);
        if (!record.isArray()) continue;  // a garbled record is skipped, its position kept
        if (record.len() < SD_LENGTH) record.asArray()->resize(SD_LENGTH);
        record.set(SD_STORAGE_TYPE, aSysData.at(SD_STORAGE_TYPE));
        record.set(SD_HANDLE, aSysData.at(SD_HANDLE));
        // An element is reached through the array it belongs to: its handle text is the
        // array's, whatever the kernel put there, so an assignment to it goes to this array.
        record.set(SD_HANDLE_TEXT, aSysData.at(SD_HANDLE_TEXT));
        Value path =
            arrayPath.isArray() ? Value::arrayOf(arrayPath.asArray()->items()) : Value::array();
        path.append(Value(oRepr->startPos + static_cast<long>(index) - 1));
        record.set(SD_PATH, path);
        record.set(SD_NAME, arrayName + namePart(record.at(SD_NAME)));
        VariablePtr element = createPartVar(record.at(SD_TYPE), record);
        if (!element) continue;
        element->setOriginal(arrayOriginal);
        elements.push_back(std::move(element));
    }
    return elements;
}

long DBGArrayVariable::calcLength() {
    if (aSysData.at(SD_HANDLE).asNumber() == 0) return -1;
    const std::string text = "Len(" + aSysData.at(SD_HANDLE_TEXT).asString() + getPathExpr() + ")";
    const Value answer = debugKernel()->_DBGEXECUTEMACRO(text);
    if (!answer.isString()) return -1;
    const std::string& answerText = answer.asString();
    if (answerText.find(kErrorMarker) != std::string::npos) return -1;
    if (answerText.size() < LENGTH_TEXT_START) return 0;
    // Through asInteger, so that a number beyond any length cannot overflow the conversion.
    return static_cast<long>(
        Value(parseNumber(answerText.substr(LENGTH_TEXT_START - 1))).asInteger());
}

long DBGArrayVariable::getLength(const Value& recompute) {
    if (length < 0 || recompute.isTrue()) {
        length = calcLength();
        oRepr->len = length;
    }
    return length;
}

Value DBGArrayVariable::setHandle(const Value& handle) {
    DBGVariable::setHandle(handle);
    length = getLength();
    return Value(selfPtr());
}

std::shared_ptr<DbgExploadedVar> DBGArrayVariable::explode(const Value& first, const Value& count) {
    if (!first.isNil() && !count.isNil()) setRange(first, count);
    getLength();
    const auto list = DBGEXPLOADEDVAR().New(getOwner());
    list->add(selfPtr(), getOriginal());
    return list;
}

std::string DBGArrayVariable::getPathExpr() const {
    const Value path = aSysData.at(SD_PATH);
    std::string text;
    for (std::size_t index = 1; index <= path.len(); ++index)
        text += "[" + valueToText(path.at(index)) + "]";
    return text;
}

bool DBGArrayVariable::refresh(const Value& data) {
    const bool took = DBGVariable::refresh(data);
    if (took) getLength(true);
    return took;
}

std::string DBGArrayVariable::className() const { return "DBGArrayVariable"; }

std::shared_ptr<Object> DBGArrayVariable::deepCopy() const { return deepCopyOf(*this); }

}  // namespace orl
