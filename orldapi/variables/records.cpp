// records (placeholder answers until this part is built).
#include "orldapi/variables/records.h"

namespace orl {

Value _DBGSTRHANDLETONUM(const Value&) { return {}; }
bool STRINGTODBGVARIABLE(const Value&, VariablePtr&) { return false; }
VariableVector STRINGARRAYTODBGVARARRAY(const Value&, const Value&, const Value&) { return {}; }
bool _DBGEXECUTEMACROSTR(const Value&, Value&, Value&) { return false; }
bool _DBGEXECUTEMACROSTR(const Value&, Value&) { return false; }
Value CHARA2VAR(const Value&, const Value&, const Value&) { return {}; }
Value CHARA2VARADDELEM(Value&, Value&, Value&, Value&) { return {}; }
std::string ARRAYPARAM2STR(const Value&) { return {}; }

}  // namespace orl
