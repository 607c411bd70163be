// The typed variables: the value text of numbers, dates, logicals, NIL and character values in
// every display style. The localized style is the core's localized text (valueToLocalizedText),
// which writes through the C++ global locale.
#include "orldapi/variables/typed_variables.h"

#include "orldapi/core/value_text.h"
#include "orldapi/util/number_conversions.h"

namespace orl {
namespace {

// The characters from 1-based position `first` on, at most `count` of them.
std::string part(const std::string& text, std::size_t first, std::size_t count) {
    return first - 1 < text.size() ? text.substr(first - 1, count) : std::string();
}

}  // namespace

ORL_CLASS_FUNCTION(DBGNUMERICVARIABLE, DbgNumericVariable, "DbgNumericVariable")
ORL_CLASS_FUNCTION(DBGDATEVARIABLE, DbgDateVariable, "DbgDateVariable")
ORL_CLASS_FUNCTION(DBGLOGICVARIABLE, DbgLogicVariable, "DbgLogicVariable")
ORL_CLASS_FUNCTION(DBGUNDEFVARIABLE, DbgUndefVariable, "DbgUndefVariable")
ORL_CLASS_FUNCTION(DBGCHARVARIABLE, DbgCharVariable, "DbgCharVariable")

void DbgNumericVariable::init(std::shared_ptr<DebugAPI> owner, const Value& data) {
    DBGVariable::init(std::move(owner), data);
}

Value DbgNumericVariable::getValueStr() const {
    switch (oRepr->style) {
        case DEBUG_STYLE_LOCALIZED:
            return valueToLocalizedText(value);
        case DEBUG_STYLE_HEXADECIMAL:
            return "0x" + INTTOHEXSTR(value);
        case DEBUG_STYLE_BIT:
            return "0b" + INTTOBINSTR(value);
        default: {
            // Numbers are shown in decimal notation, never in exponent form ("1e+20" is shown
            // as 100000000000000000000); NaN and the infinities keep their text form.
            const std::string plain = value.isNumber() ? numberToPlainText(value.asNumber()) : "";
            return plain.empty() ? valueToText(value) : plain;
        }
    }
}

bool DbgNumericVariable::parseString() { return true; }

std::string DbgNumericVariable::className() const { return "DbgNumericVariable"; }

std::shared_ptr<Object> DbgNumericVariable::deepCopy() const { return deepCopyOf(*this); }

void DbgDateVariable::init(std::shared_ptr<DebugAPI> owner, const Value& data) {
    DBGVariable::init(std::move(owner), data);
}

Value DbgDateVariable::getValueStr() const {
    switch (oRepr->style) {
        case DEBUG_STYLE_LOCALIZED:
            return valueToLocalizedText(value);
        case DEBUG_STYLE_DECOMPOSED: {
            const std::string t = valueToText(value);
            const std::string day = t.size() >= 2 ? t.substr(t.size() - 2) : t;
            return "D:" + day + " M:" + part(t, 5, 2) + " Y:" + part(t, 1, 4);
        }
        default:
            return valueToText(value);
    }
}

std::string DbgDateVariable::className() const { return "DbgDateVariable"; }

std::shared_ptr<Object> DbgDateVariable::deepCopy() const { return deepCopyOf(*this); }

void DbgLogicVariable::init(std::shared_ptr<DebugAPI> owner, const Value& data) {
    DBGVariable::init(std::move(owner), data);
}

Value DbgLogicVariable::getValueStr() const {
    if (oRepr->style == DEBUG_STYLE_LOCALIZED) return valueToLocalizedText(value);
    return valueToText(value);
}

std::string DbgLogicVariable::className() const { return "DbgLogicVariable"; }

std::shared_ptr<Object> DbgLogicVariable::deepCopy() const { return deepCopyOf(*this); }

void DbgUndefVariable::init(std::shared_ptr<DebugAPI> owner, const Value& data) {
    DBGVariable::init(std::move(owner), data);
}

Value DbgUndefVariable::getValueStr() const { return DBGVariable::getValueStr(); }

std::string DbgUndefVariable::className() const { return "DbgUndefVariable"; }

std::shared_ptr<Object> DbgUndefVariable::deepCopy() const { return deepCopyOf(*this); }

void DbgCharVariable::init(std::shared_ptr<DebugAPI> owner, const Value& data) {
    DBGVariable::init(std::move(owner), data);
}

Value DbgCharVariable::getValueStr() const {
    if (oRepr->style != DEBUG_STYLE_HEXADECIMAL) return DBGVariable::getValueStr();
    // Two hexadecimal digits and a blank per character.
    std::string text;
    for (const char c : value.asString())
        text += INTTOHEXSTR(static_cast<int>(static_cast<unsigned char>(c))).substr(6) + " ";
    return text;
}

std::string DbgCharVariable::className() const { return "DbgCharVariable"; }

std::shared_ptr<Object> DbgCharVariable::deepCopy() const { return deepCopyOf(*this); }

}  // namespace orl
