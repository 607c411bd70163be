#include "tervix/fields.h"

#include "tervix/builtins/environment_state.h"
#include "tervix/display.h"

namespace tvx {
namespace {

using tables::FieldValue;
using tables::Table;

Value toValue(Runtime& rt, const FieldValue& v) {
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

[[noreturn]] void fail(Thread& th, const tables::DbfError& e, const std::string& operation) {
    const NativeContext c(th, nullptr, 0, operation);
    raiseTableError(c, e);
}

Table& tableOf(Thread& th, const Value& alias, const std::string& operation) {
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
    FieldValue field;
    if (v.isText()) {
        field = std::string(v.text());
    } else if (v.isNumber()) {
        field = v.asNumber();
    } else if (v.isDate()) {
        field = tables::Day{v.asDate()};
    } else if (v.isLogical()) {
        field = v.asLogical();
    } else {
        fail(th,
             tables::makeError(tables::DbfErrc::DataType, operation,
                               "field " + name + " given no field value"),
             operation);
    }
    const tables::Status s = t.put(name, field);
    if (!s.ok()) fail(th, s.error(), operation);
}

}  // namespace

Value loadField(Thread& th, const Value& alias, const std::string& name) {
    const std::string op = name;
    Table& t = tableOf(th, alias, op);
    auto r = t.get(name);
    if (!r.ok()) fail(th, r.error(), op);
    return toValue(th.rt, r.value());
}

void storeField(Thread& th, const Value& alias, const std::string& name, const Value& v) {
    Table& t = tableOf(th, alias, name);
    put(th, t, name, v, name);
}

bool loadCurrentField(Thread& th, const std::string& name, Value& out) {
    Table* t = programEnvironment(th.rt).areas.currentTable();
    if (!t || t->fieldPos(name) == 0) return false;
    auto r = t->get(name);
    if (!r.ok()) fail(th, r.error(), name);
    out = toValue(th.rt, r.value());
    return true;
}

bool storeCurrentField(Thread& th, const std::string& name, const Value& v) {
    Table* t = programEnvironment(th.rt).areas.currentTable();
    if (!t || t->fieldPos(name) == 0) return false;
    put(th, *t, name, v, name);
    return true;
}

}  // namespace tvx
