// Field variables: `alias->name`, and a bare name that is no variable, read and written in the
// current record of a work area (the tables of tervix/tables/, through the program's
// environment). Failures raise the "DBF" errors of the tables.
#pragma once

#include <optional>
#include <string>

#include "tervix/runtime.h"
#include "tervix/tables/field.h"

namespace tvx {

// A field's stored value as a runtime value, and a runtime value as what a field can store:
// a text, a number, a date or a logical (nothing for any other value).
Value fieldToValue(Runtime& rt, const tables::FieldValue& v);
std::optional<tables::FieldValue> valueToField(const Value& v);

// alias->name (alias: a text, or an area number). Raises when there is no such alias/field.
Value loadField(Thread& th, const Value& alias, const std::string& name);
void storeField(Thread& th, const Value& alias, const std::string& name, const Value& v);

// A bare name: the current area's field of that name. Answer false when no table is open
// in the current area or it has no such field (the caller raises "variable does not exist").
bool loadCurrentField(Thread& th, const std::string& name, Value& out);
bool storeCurrentField(Thread& th, const std::string& name, const Value& v);

}  // namespace tvx
