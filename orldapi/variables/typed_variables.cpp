// The typed variables: the value text of numbers, dates, logicals, NIL and character values in
// every display style. The localized style writes through the C++ global locale (the one a
// front end sets with std::locale::global): numbers with its decimal point and digit
// grouping, dates with its "%x" date form, logicals with its true/false names.
#include "orldapi/variables/typed_variables.h"

#include <climits>
#include <ctime>
#include <iomanip>
#include <locale>
#include <sstream>

#include "orldapi/core/value_text.h"
#include "orldapi/util/number_conversions.h"

namespace orl {
namespace {

// Groups the digits of the whole part by the locale's grouping, from the right.
std::string groupDigits(const std::string& digits, const std::numpunct<char>& punct) {
    const std::string grouping = punct.grouping();
    if (grouping.empty()) return digits;
    std::string grouped;
    std::size_t groupIndex = 0;
    int inGroup = 0;
    int size = grouping[0];
    for (std::size_t i = digits.size(); i-- > 0;) {
        if (size > 0 && size != CHAR_MAX && inGroup == size) {
            grouped.insert(grouped.begin(), punct.thousands_sep());
            inGroup = 0;
            if (groupIndex + 1 < grouping.size()) size = grouping[++groupIndex];
        }
        grouped.insert(grouped.begin(), digits[i]);
        ++inGroup;
    }
    return grouped;
}

std::string localizedNumber(double number) {
    const std::string text = numberToText(number);
    const auto& punct = std::use_facet<std::numpunct<char>>(std::locale());
    // Exponent forms, NaN and the infinities keep their digits; only the point changes.
    if (text.find_first_not_of("0123456789.-") != std::string::npos) {
        std::string localized = text;
        if (const auto point = localized.find('.'); point != std::string::npos)
            localized[point] = punct.decimal_point();
        return localized;
    }
    const bool negative = !text.empty() && text[0] == '-';
    const std::string unsigned_ = negative ? text.substr(1) : text;
    const auto point = unsigned_.find('.');
    std::string localized = (negative ? "-" : "") + groupDigits(unsigned_.substr(0, point), punct);
    if (point != std::string::npos)
        localized += punct.decimal_point() + unsigned_.substr(point + 1);
    return localized;
}

std::string localizedDate(const Date& date) {
    if (date.isEmpty()) return date.toText();
    std::tm tm{};
    tm.tm_year = date.year() - 1900;
    tm.tm_mon = date.month() - 1;
    tm.tm_mday = date.day();
    std::ostringstream out;
    out.imbue(std::locale());
    out << std::put_time(&tm, "%x");
    return out.str();
}

std::string localizedLogical(bool logical) {
    const auto& punct = std::use_facet<std::numpunct<char>>(std::locale());
    return logical ? punct.truename() : punct.falsename();
}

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
            return value.isNumber() ? localizedNumber(value.asNumber()) : valueToText(value);
        case DEBUG_STYLE_HEXADECIMAL:
            return "0x" + INTTOHEXSTR(value);
        case DEBUG_STYLE_BIT:
            return "0b" + INTTOBINSTR(value);
        default:
            return valueToText(value);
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
            return value.isDate() ? localizedDate(value.asDate()) : valueToText(value);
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
    if (oRepr->style == DEBUG_STYLE_LOCALIZED && value.isLogical())
        return localizedLogical(value.asLogical());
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
