/*
 * Carries values between the tables of the work areas and the runtime. The load and store
 * functions find a table through the program's environment, call its get or put, and convert with
 * fieldToValue or valueToField. A table's error goes through fail, which raises it in the thread.
 * The alias forms raise when the area is missing, while the bare-name forms answer false.
 */
#include "tervix/fields.h"

#include "tervix/builtins/environment_state.h"
#include "tervix/display.h"

namespace tvx {

Value fieldToValue(Runtime& rt, const tables::FieldValue& v) {
    // The cases follow the order of the variant's alternatives: text, number, day, and a logical
    // as the default. Reordering FieldValue without this switch makes std::get throw.
    switch (v.index()) {
        case 0:
            return rt.makeText(std::get<std::string>(v));
        case 1:
            return Value::number(std::get<double>(v));
        case 2:
            return Value::date(std::get<tables::Day>(v).julian);
        default:
            return Value::logical(std::get<bool>(v));
    }
}

std::optional<tables::FieldValue> valueToField(const Value& v) {
    if (v.isText()) return tables::FieldValue(std::string(v.text()));
    if (v.isNumber()) return tables::FieldValue(v.asNumber());
    if (v.isDate()) return tables::FieldValue(tables::Day{v.asDate()});
    if (v.isLogical()) return tables::FieldValue(v.asLogical());
    return std::nullopt;
}

namespace {

using tables::FieldValue;
using tables::Table;

[[noreturn]] void fail(Thread& th, const tables::DbfError& e, const std::string& operation) {
    // The context has no arguments; it only brings the thread and the operation to
    // raiseTableError.
    const NativeContext c(th, nullptr, 0, operation);
    raiseTableError(c, e);
}

Table& tableOf(Thread& th, const Value& alias, const std::string& operation) {
    // Text and area numbers both become a name, so requireAlias is the one lookup for either form.
    std::string name;
    if (alias.isText())
        name = std::string(alias.text());
    else if (alias.isNumber())
        name = numberText(alias.asNumber());
    else
        name = displayText(th.rt, alias);
    auto& areas = programEnvironment(th.rt).areas;
    auto r = areas.requireAlias(name, operation);
    if (!r.ok()) fail(th, r.error(), operation);
    return *r.value();
}

void put(Thread& th, Table& t, const std::string& name, const Value& v,
         const std::string& operation) {
    // The conversion comes before the table is touched, so NIL or an array raises a DataType error
    // and writes nothing.
    const std::optional<FieldValue> field = valueToField(v);
    if (!field) {
        fail(th,
             tables::makeError(tables::DbfErrc::DataType, operation,
                               "field " + name + " given no field value"),
             operation);
    }
    const tables::Status s = t.put(name, *field);
    if (!s.ok()) fail(th, s.error(), operation);
}

}  // namespace

Value loadField(Thread& th, const Value& alias, const std::string& name) {
    // The field name doubles as the operation, so the error tells which field was being read.
    const std::string op = name;
    Table& t = tableOf(th, alias, op);
    auto r = t.get(name);
    if (!r.ok()) fail(th, r.error(), op);
    return fieldToValue(th.rt, r.value());
}

void storeField(Thread& th, const Value& alias, const std::string& name, const Value& v) {
    Table& t = tableOf(th, alias, name);
    put(th, t, name, v, name);
}

bool loadCurrentField(Thread& th, const std::string& name, Value& out) {
    Table* t = programEnvironment(th.rt).areas.currentTable();
    // Position 0 means no such field. On false, out is left as it was; once the field exists, a
    // failing read raises instead.
    if (!t || t->fieldPos(name) == 0) return false;
    auto r = t->get(name);
    if (!r.ok()) fail(th, r.error(), name);
    out = fieldToValue(th.rt, r.value());
    return true;
}

bool storeCurrentField(Thread& th, const std::string& name, const Value& v) {
    Table* t = programEnvironment(th.rt).areas.currentTable();
    // This test comes before the conversion, so a value no field can hold raises only when the
    // name really is a field.
    if (!t || t->fieldPos(name) == 0) return false;
    put(th, *t, name, v, name);
    return true;
}

}  // namespace tvx
