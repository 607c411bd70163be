// DBGVariable: the system-data accessors, refresh, the text forms, the assignment sent to the
// debuggee and createVar, which picks the variable class by type letter.
#include "orldapi/variables/dbg_variable.h"

#include <utility>
#include <vector>

#include "orldapi/context/work_area.h"
#include "orldapi/core/deep_copy.h"
#include "orldapi/core/error.h"
#include "orldapi/core/value_text.h"
#include "orldapi/session/debug_api.h"
#include "orldapi/variables/array_variable.h"
#include "orldapi/variables/object_variable.h"
#include "orldapi/variables/records.h"
#include "orldapi/variables/storage_types.h"
#include "orldapi/variables/typed_variables.h"

namespace orl {
namespace {

// The letters of the change flags, in bit order.
constexpr const char* kChangeLetters[] = {"v", "d", "V", "R"};

// A fresh system-data record: an undefined value without name.
Value freshSysData() {
    Value data = Value::newArray(SD_LENGTH);
    data.set(SD_VALUE_TEXT, "NIL");
    data.set(SD_TYPE, "U");
    data.set(SD_STORAGE_TYPE, 0);
    return data;
}

// A field as text for the one-line forms (NIL and numbers by their text form).
std::string fieldText(const Value& field) {
    return field.isString() ? field.asString() : valueToText(field);
}

// The styles each data type offers, in the order the front end lists them.
struct StyleRow {
    const char* letter;
    std::vector<int> codes;
};

const std::vector<StyleRow>& styleRows() {
    static const std::vector<StyleRow> rows = {
        {"U", {DEBUG_STYLE_DEFAULT, DEBUG_STYLE_LOCALIZED}},
        {"C", {DEBUG_STYLE_DEFAULT, DEBUG_STYLE_HEXADECIMAL}},
        {"D", {DEBUG_STYLE_DEFAULT, DEBUG_STYLE_LOCALIZED, DEBUG_STYLE_DECOMPOSED}},
        {"N",
         {DEBUG_STYLE_DEFAULT, DEBUG_STYLE_LOCALIZED, DEBUG_STYLE_HEXADECIMAL, DEBUG_STYLE_BIT}},
        {"L", {DEBUG_STYLE_DEFAULT, DEBUG_STYLE_LOCALIZED}},
        {"B", {DEBUG_STYLE_DEFAULT, DEBUG_STYLE_LOCALIZED}},
        {"A", {DEBUG_STYLE_DEFAULT, DEBUG_STYLE_ELEMENTS}},
        {"O", {DEBUG_STYLE_DEFAULT, DEBUG_STYLE_ELEMENTS, DEBUG_STYLE_USER}},
    };
    return rows;
}

const char* styleName(int code) {
    switch (code) {
        case DEBUG_STYLE_DEFAULT:
            return "DEBUG_STYLE_DEFAULT";
        case DEBUG_STYLE_LOCALIZED:
            return "DEBUG_STYLE_LOCALIZED";
        case DEBUG_STYLE_HEXADECIMAL:
            return "DEBUG_STYLE_HEXADECIMAL";
        case DEBUG_STYLE_BIT:
            return "DEBUG_STYLE_BIT";
        case DEBUG_STYLE_DECOMPOSED:
            return "DEBUG_STYLE_DECOMPOSED";
        case DEBUG_STYLE_USER:
            return "DEBUG_STYLE_USER";
        default:
            return "DEBUG_STYLE_ELEMENTS";
    }
}

// The type casts each data type offers; made once.
const Value& typeCastTable() {
    static const Value table = Value::array({
        Value::array({"N", Value::array({"numeric", "bit", "byte", "word", "dword", "exp"})}),
        Value::array({"C", Value::array({"char", "word", "dword"})}),
        Value::array({"D", Value::array({"date"})}),
        Value::array({"L", Value::array({"logic"})}),
    });
    return table;
}

}  // namespace

ORL_CLASS_FUNCTION(DBGVARIABLE, DBGVariable, "DBGVariable")

void DBGVariable::init(std::shared_ptr<DebugAPI> owner, const Value& data) {
    DBGItem::init(std::move(owner));
    // Anything but an array (NIL included) starts the variable as a fresh undefined one.
    setSysData(data.isArray() ? data : freshSysData());
    initialised_ = true;
    originalIsSelf_ = true;
    oOriginal.reset();
    oRepr = DBGVARREPRESENTATION().New();
}

void DBGVariable::init(std::shared_ptr<DebugAPI> owner) { init(std::move(owner), Value{}); }

std::shared_ptr<DBGItem> DBGVariable::destroy() {
    // Re-applying the own data restores the defaults of missing fields.
    setSysData(aSysData);
    aSysData.set(SD_VALID, false);
    aSysData.set(SD_CHANGED, CHG_VALIDITY);
    return DBGItem::destroy();
}

bool DBGVariable::modify(const Value& text, const Value& letter, Value& error) {
    const Value type = letter.isNil() ? getDataType() : letter;
    // A copy of the record receives the assignment's result, so the variable itself shows
    // the new value only at its next refresh.
    Value data = aSysData.isArray() ? Value::arrayOf(aSysData.asArray()->items()) : Value{};
    return _DBGMODIFYVAR(data, text, type, error);
}

bool DBGVariable::modify(const Value& text, const Value& letter) {
    Value error;
    return modify(text, letter, error);
}

std::shared_ptr<DBGVariable> DBGVariable::setVar(const std::shared_ptr<DBGVariable>& other) {
    if (other) {
        setSysData(other->getSysData());
        setOwner(other->getOwner());
        oRepr = DBGVARREPRESENTATION().New();
    }
    return selfPtr();
}

std::string DBGVariable::toString() const {
    std::string line = fieldText(getName()) + "  ";
    if (!getValid()) {
        line += "<variable out of scope>";
    } else {
        line += fieldText(getDataType()) + "  " + STCONV(getStorageType()).asString() + "  " +
                fieldText(getValueStr()) + "  " + valueToText(getContext().at(4)) + "  " +
                valueToText(getHandle());
    }
    line += getChanged().asNumber() != 0 ? " !!!;" : ";";
    return line;
}

Value DBGVariable::getAsArray() const {
    return Value::array({getName(), getValueStr(), getDataType(), STCONV(getStorageType()),
                         CHGCONV(getChanged()), getValid() ? ".T." : ".F."});
}

bool DBGVariable::setVarStyleIndex(const Value& index) {
    // A position outside the row (or a type without a row) chooses no style: the style
    // stays as it was and the answer is false.
    const Value codes = listDisplayStyles().at(2);
    const Value code = index.isNumber() && index.asNumber() >= 1
                           ? codes.at(static_cast<std::size_t>(index.asInteger()))
                           : Value{};
    if (!code.isNumber()) return false;
    oRepr->style = static_cast<int>(code.asInteger());
    return oRepr->style != DEBUG_STYLE_ELEMENTS;
}

long DBGVariable::getVarStyleIndex() const {
    const Value codes = listDisplayStyles().at(2);
    for (std::size_t position = 1; position <= codes.len(); ++position)
        if (codes.at(position).asNumber() == oRepr->style) return static_cast<long>(position);
    return 0;
}

std::shared_ptr<DBGVariable> DBGVariable::setRange(const Value& first, const Value& count) {
    if (first.isNumber()) oRepr->startPos = static_cast<long>(first.asInteger());
    if (count.isNumber()) oRepr->len = static_cast<long>(count.asInteger());
    return selfPtr();
}

Value DBGVariable::getDisplayStyles() const { return listDisplayStyles().at(3); }

Value DBGVariable::listDisplayStyles() const {
    const Value letter = getDataType();
    for (const StyleRow& row : styleRows()) {
        if (!letter.isString() || letter.asString() != row.letter) continue;
        // Built anew on every call: the caller may keep and change it.
        Value codes = Value::array();
        Value names = Value::array();
        for (const int code : row.codes) {
            codes.append(code);
            names.append(styleName(code));
        }
        return Value::array({row.letter, codes, names});
    }
    return {};
}

Value DBGVariable::listTypeCasts() const {
    // A copy of the row, so that no caller can change the shared table; NIL without a row.
    const Value letter = getDataType();
    for (const Value& row : typeCastTable().asArray()->items())
        if (letter.isString() && row.at(1).asString() == letter.asString())
            return orl::deepCopy(row);
    return {};
}

Value DBGVariable::getName() const { return aSysData.at(SD_NAME); }

bool DBGVariable::setName(const Value& name) {
    announceName(name);
    aSysData.set(SD_NAME, name);
    return true;
}

void DBGVariable::announceName(const Value& name) {
    if (name == announcedName_) return;
    announcedName_ = name;
    nameChanged();
}

Value DBGVariable::getHandle() const { return aSysData.at(SD_HANDLE); }

Value DBGVariable::setHandle(const Value& handle) {
    aSysData.set(SD_HANDLE, handle);
    aSysData.set(SD_HANDLE_TEXT, HANDLETOSTR(handle));
    return true;
}

Value DBGVariable::getDataType() const { return aSysData.at(SD_TYPE); }

bool DBGVariable::setDataType(const Value& letter) {
    aSysData.set(SD_TYPE, letter);
    return true;
}

Value DBGVariable::getValue() const { return value; }

std::shared_ptr<DBGVariable> DBGVariable::setValue(const Value& newValue) {
    value = newValue;
    return selfPtr();
}

Value DBGVariable::getValueStr() const { return aSysData.at(SD_VALUE_TEXT); }

void DBGVariable::setValueStr(const Value& text) { aSysData.set(SD_VALUE_TEXT, text); }

Value DBGVariable::getExpr() const { return ""; }

bool DBGVariable::setExpr(const Value&) { return true; }

Value DBGVariable::getSysData() const { return aSysData; }

bool DBGVariable::setSysData(const Value& data) {
    // The variable's own (shallow) copy; a record shorter than the layout is widened so
    // that every field can be read and written.
    Value copy = data.isArray() ? Value::arrayOf(data.asArray()->items()) : freshSysData();
    const std::shared_ptr<Array> record = copy.asArray();
    if (record->len() < SD_LENGTH) record->resize(SD_LENGTH);
    // Fields are read in place: a refresh sets the data of every changed variable.
    std::vector<Value>& fields = record->items();
    const auto field = [&fields](std::size_t position) -> Value& { return fields[position - 1]; };
    // Collections that look this variable up by name must learn of a new name; a variable
    // that init is still making is in none yet. The new name is compared with the one they
    // were last told of, not with the record's: a caller may have renamed the record that
    // getSysData gave it in place before handing it back here.
    if (initialised_) {
        announceName(field(SD_NAME));
    } else {
        announcedName_ = field(SD_NAME);
    }
    if (!field(SD_TYPE).isNil())
        value = textToValue(fieldText(field(SD_VALUE_TEXT)), fieldText(field(SD_TYPE)));
    // Defaults of the fields the given record leaves NIL.
    if (field(SD_HANDLE).isNil()) field(SD_HANDLE) = 0;
    if (field(SD_HANDLE_TEXT).isNil()) field(SD_HANDLE_TEXT) = HANDLETOSTR(field(SD_HANDLE));
    if (field(SD_CHANGED).isNil()) field(SD_CHANGED) = 0;
    if (field(SD_VALID).isNil()) field(SD_VALID) = true;
    aSysData = std::move(copy);
    return true;
}

bool DBGVariable::getValid() const { return aSysData.at(SD_VALID).isTrue(); }

void DBGVariable::setValid(bool isValid) { aSysData.set(SD_VALID, isValid); }

Value DBGVariable::getChanged() const { return aSysData.at(SD_CHANGED); }

void DBGVariable::setChanged(const Value& flags) { aSysData.set(SD_CHANGED, flags); }

Value DBGVariable::getStorageType() const { return aSysData.at(SD_STORAGE_TYPE); }

std::shared_ptr<DBGVariable> DBGVariable::setStorageType(const Value& code) {
    aSysData.set(SD_STORAGE_TYPE, code);
    return selfPtr();
}

Value DBGVariable::getContext() const { return aSysData.at(SD_CONTEXT); }

std::shared_ptr<DBGVariable> DBGVariable::setContext(const Value& context) {
    aSysData.set(SD_CONTEXT, context);
    return selfPtr();
}

Value DBGVariable::getPath() const { return aSysData.at(SD_PATH); }

std::shared_ptr<DBGVariable> DBGVariable::setPath(const Value& path) {
    aSysData.set(SD_PATH, path);
    return selfPtr();
}

std::string DBGVariable::getPathExpr() const { return ""; }

bool DBGVariable::refresh(const Value& data) {
    if (!data.isArray()) return false;
    // Data with flags are taken; so are data after a change was shown, which clears it.
    const bool take =
        data.at(SD_CHANGED).asNumber() != 0 || aSysData.at(SD_CHANGED).asNumber() != 0;
    if (take) setSysData(data);
    return take;
}

std::shared_ptr<DbgExploadedVar> DBGVariable::explode(const Value&, const Value&) {
    return nullptr;
}

std::optional<VariableVector> DBGVariable::getElements() { return std::nullopt; }

std::shared_ptr<DBGVariable> DBGVariable::getOriginal() const {
    return originalIsSelf_ ? selfPtr() : oOriginal;
}

void DBGVariable::setOriginal(std::shared_ptr<DBGVariable> original) {
    // The variable itself is remembered by a flag, so that it does not own itself.
    originalIsSelf_ = original.get() == this;
    oOriginal = originalIsSelf_ ? nullptr : std::move(original);
}

VariablePtr DBGVariable::createPartVar(const Value& letter, const Value& data) const {
    VariablePtr part = createVar(letter, getOwner(), data);
    if (part && !getOwner()) part->setAppHandle(getAppHandle());
    return part;
}

VariablePtr DBGVariable::createVar(const Value& letter, std::shared_ptr<DebugAPI> owner,
                                   const Value& data) {
    const std::string type = letter.isString() ? letter.asString() : std::string();
    VariablePtr variable;
    if (type == "O") {
        variable = DBGOBJVARIABLE().New(owner, data);
    } else if (type == "A") {
        variable = DBGARRAYVARIABLE().New(owner, data);
    } else if (type == "N") {
        variable = DBGNUMERICVARIABLE().New(owner, data);
    } else if (type == "D") {
        variable = DBGDATEVARIABLE().New(owner, data);
    } else if (type == "L") {
        variable = DBGLOGICVARIABLE().New(owner, data);
    } else if (type == "U") {
        variable = DBGUNDEFVARIABLE().New(owner, data);
    } else if (type == "C") {
        variable = DBGCHARVARIABLE().New(owner, data);
    } else if (type == "WA") {
        variable = DBGWORKAREA().New(owner, data);
    } else {
        variable = DBGVARIABLE().New(owner, data);
    }
    variable->setDataType(letter);
    return variable;
}

void DBGVariable::INITCLASS() {
    DBGITEM();
    typeCastTable();
}

std::string DBGVariable::className() const { return "DBGVariable"; }

std::shared_ptr<Object> DBGVariable::deepCopy() const { return deepCopyOf(*this); }

void DBGVariable::copyStateInto(DBGVariable& target) const {
    target.value = orl::deepCopy(value);
    target.aSysData = orl::deepCopy(aSysData);
    auto representation = std::dynamic_pointer_cast<DbgVarRepresentation>(deepCopyObject(oRepr));
    target.oRepr = representation ? representation : DBGVARREPRESENTATION().New();
    target.originalIsSelf_ = originalIsSelf_;
    target.oOriginal = originalIsSelf_ ? nullptr : oOriginal;
}

VariablePtr DBGVariable::selfPtr() const {
    return std::static_pointer_cast<DBGVariable>(
        std::const_pointer_cast<DBGItem>(weak_from_this().lock()));
}

bool _DBGMODIFYVAR(Value& data, const Value& text, const Value&, Value& error) {
    // The assignment is written only onto a record that names a value in the debuggee;
    // without a handle text there is nothing to assign to.
    const Value handleText = data.at(SD_HANDLE_TEXT);
    if (!handleText.isString() || handleText.asString().empty()) {
        error = Value(std::make_shared<Error>("The variable has no handle text"));
        return false;
    }
    // A text is the new value's source text; any other value is written as its literal.
    std::string source;
    if (text.isString()) {
        source = text.asString();
    } else if (const auto literal = toSourceLiteral(text)) {
        source = *literal;
    } else {
        error = Value(std::make_shared<Error>("The new value cannot be written as source text"));
        return false;
    }
    const std::string assignment =
        handleText.asString() + pathToText(data.at(SD_PATH)) + ":=" + source;
    return _DBGEXECUTEMACROSTR(assignment, data, error);
}

std::string CHGCONV(const Value& flags) {
    if (!flags.isNumber()) return "";
    const long long bits = flags.asInteger();
    std::string letters;
    for (int bit = 0; bit < 4; ++bit)
        if (bits & (1LL << bit)) letters += kChangeLetters[bit];
    return letters;
}

std::string pathToText(const Value& path) {
    std::string text;
    if (!path.isArray()) return text;
    for (const Value& step : path.asArray()->items()) {
        if (step.isNumber()) {
            text += "[" + numberToText(step.asNumber()) + "]";
        } else if (step.isString()) {
            text += ":" + step.asString();
        }
    }
    return text;
}

}  // namespace orl
