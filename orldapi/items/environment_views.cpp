// The settings, locale and memory views: their fixed tables, and the add operations that turn
// a range of table numbers into watch expressions calling Set(), SetLocale() or Memory().
#include "orldapi/items/environment_views.h"

#include <functional>

#include "orldapi/core/value_text.h"

namespace orl {
namespace {

// Appends "<prefix>1" to "<prefix><count>" to the table.
void appendNumbered(std::vector<std::string>& table, const std::string& prefix, int count) {
    for (int i = 1; i <= count; ++i) table.push_back(prefix + numberToText(i));
}

std::vector<std::string> makeLocaleNames() {
    std::vector<std::string> table = {
        "NLS_ICOUNTRY",  "NLS_SLIST", "NLS_SDECIMAL",    "NLS_STHOUSAND", "NLS_SCURRENCY",
        "NLS_ICURRENCY", "",          "NLS_ICURRDIGITS", "NLS_SDATE",     "NLS_IDATE",
        "NLS_ICENTURY",  "NLS_STIME", "NLS_ITIME",       "NLS_S1159",     "NLS_S2359",
        "NLS_SYES",      "NLS_NO"};
    appendNumbered(table, "NLS_SDAYNAME", 7);
    appendNumbered(table, "NLS_SMONTHNAME", 12);
    table.push_back("NLS_ICURRENCYEURO");
    appendNumbered(table, "NLS_SABBREVDAYNAME", 7);
    appendNumbered(table, "NLS_SABBREVMONTHNAME", 12);
    appendNumbered(table, "NLS_SFDAYNAME", 7);
    appendNumbered(table, "NLS_SFMONTHNAME", 12);
    for (const char* name :
         {"NLS_STIMEZONE", "NLS_ITZBIAS", "NLS_ITZDAYLIGHTBIAS", "NLS_IANSICP", "NLS_IOEMCP"})
        table.push_back(name);
    return table;
}

struct MemoryRow {
    const char* name;
    const char* getExpression;
};

constexpr MemoryRow kMemoryRows[] = {
    {"Total virtual memory", "Memory(2)"},
    {"Avail. virtual memory", "Memory(0)"},
    {"Total RAM", "Memory(4)"},
    {"Avail. RAM", "Memory(3)"},
    {"Reserved memory", "Memory(102)"},
    {"Avail. reserved memory", "Memory(100)"},
    {"Committed memory", "Memory(102)-Memory(100)"},
    {"Used # of handles", "Memory(5)"},
};

// The number of a named entry, ignoring letter case and surrounding blanks; 0 for a name
// that is not in the table (unnamed entries are never matched).
long numberOfName(const std::vector<std::string>& table, const std::string& name) {
    const std::string wanted = upper(trim(name));
    if (wanted.empty()) return 0;
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i] == wanted) return static_cast<long>(i) + 1;
    return 0;
}

// One bound of a range: NIL gives the default; a number is used as it is and a text is read
// as the number it holds, both truncated to a whole table number; a 0 (normally a setting
// name) is looked up by name. Any other type gives 0, which no table entry has.
long resolveBound(const std::vector<std::string>& table, const Value& bound, long omitted) {
    if (bound.isNil()) return omitted;
    long number = 0;
    if (bound.isNumber()) {
        number = static_cast<long>(bound.asInteger());
    } else if (bound.isString()) {
        number = static_cast<long>(Value(parseNumber(bound.asString())).asInteger());
    }
    if (number == 0 && bound.isString()) number = numberOfName(table, bound.asString());
    return number;
}

using AppendRow = std::function<void(const std::string& name, const std::string& getExpression,
                                     const std::string& setTemplate)>;

// Appends one row per table number from first to last calling the runtime function with the
// number (and with the new value as second argument in the set template). Answers the loop
// position after the last row, the first bound for an empty range, and 0 when the range
// reaches outside the table (then nothing is appended).
long addFunctionRows(const std::vector<std::string>& table, const std::string& function,
                     bool skipUnnamed, const Value& first, const Value& last,
                     const AppendRow& appendRow) {
    const long from = resolveBound(table, first, 1);
    const long to = resolveBound(table, last, static_cast<long>(table.size()));
    if (from > to) return from;
    if (from < 1 || to > static_cast<long>(table.size())) return 0;
    long n = from;
    for (; n <= to; ++n) {
        const std::string& name = table[static_cast<std::size_t>(n - 1)];
        if (skipUnnamed && name.empty()) continue;
        const std::string number = numberToText(static_cast<double>(n));
        appendRow(name, function + "(" + number + ")", function + "(" + number + ", \\$%1)");
    }
    return n;
}

}  // namespace

const std::vector<std::string>& settingNames() {
    static const std::vector<std::string> table = {"EXACT",      "FIXED",
                                                   "DECIMALS",   "DATEFORMAT",
                                                   "EPOCH",      "PATH",
                                                   "DEFAULT",    "EXCLUSIVE",
                                                   "SOFTSEEK",   "UNIQUE",
                                                   "DELETED",    "CANCEL",
                                                   "",           "TYPEAHEAD",
                                                   "COLOR",      "CURSOR",
                                                   "CONSOLE",    "ALTERNATE",
                                                   "ALTFILE",    "DEVICE",
                                                   "EXTRA",      "EXTRAFILE",
                                                   "PRINTER",    "PRINTFILE",
                                                   "MARGIN",     "BELL",
                                                   "CONFIRM",    "ESCAPE",
                                                   "INSERT",     "EXIT",
                                                   "INTENSITIY", "SCOREBOARD",
                                                   "DELIMITERS", "DELIMCHARS",
                                                   "WRAP",       "MESSAGE",
                                                   "MCENTER",    "",
                                                   "",           "CENTURY",
                                                   "",           "",
                                                   "CHARSET",    "HANDLEEVENT",
                                                   "DEVTIMEOUT", "ACCELERATORS",
                                                   "COLORMODE",  "OPTIMIZE",
                                                   "RUSHMORE",   "SMARTFILTER"};
    return table;
}

const std::vector<std::string>& localeSettingNames() {
    static const std::vector<std::string> table = makeLocaleNames();
    return table;
}

void DbgSetList::init(std::shared_ptr<DebugAPI> owner) { DbgExpressionList::init(owner); }

long DbgSetList::add(const Value& first, const Value& last) {
    return addFunctionRows(settingNames(), "Set", false, first, last,
                           [this](const std::string& name, const std::string& getExpression,
                                  const std::string& setTemplate) {
                               DBGList::add(createExpr(name, getExpression, setTemplate));
                           });
}

std::string DbgSetList::className() const { return "DbgSetList"; }

std::shared_ptr<Object> DbgSetList::deepCopy() const { return deepCopyOf(*this); }

std::shared_ptr<DBGVariableList> DbgSetList::newListOfSameClass() const {
    return DBGSETLIST().New(oOwner);
}

void DbgSetLocaleList::init(std::shared_ptr<DebugAPI> owner) { DbgExpressionList::init(owner); }

long DbgSetLocaleList::add(const Value& first, const Value& last) {
    return addFunctionRows(localeSettingNames(), "SetLocale", true, first, last,
                           [this](const std::string& name, const std::string& getExpression,
                                  const std::string& setTemplate) {
                               DBGList::add(createExpr(name, getExpression, setTemplate));
                           });
}

std::string DbgSetLocaleList::className() const { return "DbgSetLocaleList"; }

std::shared_ptr<Object> DbgSetLocaleList::deepCopy() const { return deepCopyOf(*this); }

std::shared_ptr<DBGVariableList> DbgSetLocaleList::newListOfSameClass() const {
    return DBGSETLOCALELIST().New(oOwner);
}

void DbgMemoryState::init(std::shared_ptr<DebugAPI> owner) { DbgExpressionList::init(owner); }

long DbgMemoryState::add() {
    long position = 1;
    for (const MemoryRow& row : kMemoryRows) {
        DBGList::add(createExpr(row.name, row.getExpression));
        ++position;
    }
    return position;
}

std::string DbgMemoryState::className() const { return "DbgMemoryState"; }

std::shared_ptr<Object> DbgMemoryState::deepCopy() const { return deepCopyOf(*this); }

std::shared_ptr<DBGVariableList> DbgMemoryState::newListOfSameClass() const {
    return DBGMEMORYSTATE().New(oOwner);
}

ORL_CLASS_FUNCTION(DBGSETLIST, DbgSetList, "DbgSetList")
ORL_CLASS_FUNCTION(DBGSETLOCALELIST, DbgSetLocaleList, "DbgSetLocaleList")
ORL_CLASS_FUNCTION(DBGMEMORYSTATE, DbgMemoryState, "DbgMemoryState")

}  // namespace orl
