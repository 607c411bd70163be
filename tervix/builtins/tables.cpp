// The work-area built-ins: creating and opening tables, selecting areas, moving, fields,
// appending, deleting and recalling. Errors are "DBF" error objects (tervix/tables/dbf_error.h
// lists their genCodes).
//
// In an area without a table the functions that only report answer what an empty area has
// (RecNo(), RecCount(), LastRec() and FCount() 0, Eof() and Bof() .T., Deleted() .F.,
// FieldName() and Alias() ""); moving, reading, writing and the other operations there are
// the error "work area not in use".
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tervix/builtins/environment_state.h"
#include "tervix/builtins/file_name.h"
#include "tervix/fields.h"
#include "tervix/object.h"
#include "tervix/tables/table.h"

namespace tvx {

namespace {

using tables::DbfErrc;
using tables::FieldValue;
using tables::Table;

// The built-ins here reach the work areas through this call, so they share one set per runtime,
// made when first needed.
tables::WorkAreas& areas(const NativeContext& c) { return programEnvironment(c.rt()).areas; }

// The folder setting goes through pathFromText like a file name argument, so a NUL in it raises
// too. A setting that is no text gives an empty folder.
std::string defaultFolder(const NativeContext& c) {
    const Value& v = c.rt().settings[kSetDefault];
    return v.isText() ? pathFromText(c, v.text()) : std::string();
}

// Read anew at each call, so a change of the setting reaches the next move. Anything but a logical
// .T. means deleted records are not skipped.
bool skipDeleted(const NativeContext& c) {
    const Value& v = c.rt().settings[kSetDeleted];
    return v.isLogical() && v.asLogical();
}

// Unwraps a table result or raises its error. raiseTableError does not return, so the value is
// moved out only when the result is ok.
template <class T>
T check(const NativeContext& c, tables::Result<T> r) {
    if (!r.ok()) raiseTableError(c, r.error());
    return std::move(r.value());
}

void check(const NativeContext& c, const tables::Status& s) {
    if (!s.ok()) raiseTableError(c, s.error());
}

// For operations that need a table: raises when requireCurrent reports an error, so callers may
// use the reference without a test. Functions that only report call currentTable instead and
// handle null themselves.
Table& current(const NativeContext& c) { return *check(c, areas(c).requireCurrent(c.name())); }

// A whole number argument (a fraction is cut), or `otherwise` when it is NIL.
std::int64_t wholeOr(const NativeContext& c, std::uint32_t n, std::int64_t otherwise) {
    if (!c.isGiven(n)) return otherwise;
    const double d = c.number(n);
    // Infinity and NaN must go before the clamp: std::clamp does not bring NaN into range, and
    // casting it to an integer is undefined.
    if (!std::isfinite(d)) c.argError();
    // The limits fit std::int64_t, which keeps the cast defined: 1e300 becomes 9000000000000000,
    // and -2.7 becomes -2.
    return static_cast<std::int64_t>(std::clamp(d, -9.0e15, 9.0e15));
}

// The field number of argument n: a number, or a field's name.
std::int64_t fieldNumber(const NativeContext& c, Table& t, std::uint32_t n) {
    if (c.arg(n).isText()) {
        const std::size_t pos = t.fieldPos(c.text(n));
        // Position 0 means that no field has this name, so it becomes an error here.
        if (pos == 0)
            raiseTableError(c,
                            tables::makeError(DbfErrc::NoField, c.name(), std::string(c.text(n))));
        return static_cast<std::int64_t>(pos);
    }
    // A numeric position is not checked against the field count here, and NIL becomes 0; the table
    // call that receives the number has to judge it.
    return wholeOr(c, n, 0);
}

// dbCreate(file, {{name, type, len, dec}, ...})
Value dbCreate(NativeContext& c) {
    const std::string file = pathArg(c, 1);
    const ArrayObj* list = c.array(2);
    std::vector<tables::FieldSpec> fields;
    // The whole list is checked and converted before create is called, so a malformed entry raises
    // before that call. Messages count fields from 1.
    for (std::size_t i = 0; i < list->items.size(); ++i) {
        const Value& item = list->items[i];
        // Never returns, because raiseTableError throws. The later tests depend on that: parts[0]
        // to parts[2] are read only after the size test has passed.
        const auto bad = [&](const char* what) {
            raiseTableError(c, tables::makeError(DbfErrc::FieldDefinition, c.name(),
                                                 "field " + std::to_string(i + 1) + ": " + what));
        };
        if (!item.isArray() || item.asArray()->items.size() < 3)
            bad("{name, type, len, dec} expected");
        const auto& parts = item.asArray()->items;
        if (!parts[0].isText()) bad("the name is no text");
        if (!parts[1].isText() || parts[1].text().empty()) bad("the type is no text");
        if (!parts[2].isNumber()) bad("the length is no number");
        if (parts.size() > 3 && !parts[3].isNil() && !parts[3].isNumber())
            bad("the decimals are no number");
        // Makes the cast to int defined for any number: 10.7 becomes 10, -5 and NaN become -1, and
        // 1e9 becomes 1000000.
        const auto width = [](double d) {
            return std::isfinite(d) ? static_cast<int>(std::clamp(d, -1.0, 1e6)) : -1;
        };
        tables::FieldSpec f;
        f.name = std::string(parts[0].text());
        // Only the first character counts, in the case it was given: "Character" gives 'C'. The
        // test for an empty type above guarantees that it exists.
        f.type = parts[1].text()[0];
        f.len = width(parts[2].asNumber());
        // Decimals that are left out or NIL count as 0.
        f.dec = parts.size() > 3 && parts[3].isNumber() ? width(parts[3].asNumber()) : 0;
        fields.push_back(std::move(f));
    }
    check(c, areas(c).create(file, fields, defaultFolder(c)));
    return Value();
}

// dbUseArea([lNew], [driver], file, [alias], [lShared], [lReadOnly])
Value dbUseArea(NativeContext& c) {
    tables::UseOptions o;
    o.newArea = c.logicalOr(1, false);
    o.alias = std::string(c.textOr(4, ""));
    o.readOnly = c.logicalOr(6, false);
    // Opening takes the setting along in its options; the move functions read it again for
    // themselves.
    o.skipDeleted = skipDeleted(c);
    (void)check(c, areas(c).use(pathArg(c, 3), o, defaultFolder(c)));
    return Value();
}

Value dbCloseArea(NativeContext& c) {
    check(c, areas(c).closeCurrent());
    return Value();
}

Value dbCloseAll(NativeContext& c) {
    check(c, areas(c).closeAll());
    return Value();
}

// dbSelectArea(n | alias): a text of digits selects by number.
Value dbSelectArea(NativeContext& c) {
    // Text goes to the overload of select that takes a text. Anything else must be a number or
    // NIL, and NIL selects with 0.
    if (c.arg(1).isText()) {
        (void)check(c, areas(c).select(c.text(1)));
    } else {
        (void)check(c, areas(c).select(wholeOr(c, 1, 0)));
    }
    return Value();
}

// Select(): the current area; Select(alias): that alias's area, 0 when none.
Value selectF(NativeContext& c) {
    if (!c.isGiven(1)) return Value::number(areas(c).current());
    return Value::number(areas(c).areaOf(c.text(1)));
}

// Alias([n]): the alias of area n (the current one), "" when it holds no table.
Value aliasF(NativeContext& c) {
    const std::int64_t n = wholeOr(c, 1, areas(c).current());
    // The range is tested before the cast to an unsigned type, where -1 would wrap to 4294967295.
    if (n < 1 || n > tables::kMaxArea) return c.newText("");
    return c.newText(areas(c).alias(static_cast<std::uint32_t>(n)));
}

Value workSpaceList(NativeContext& c) {
    const std::vector<std::string> names = areas(c).aliases();
    // The array is made at its full length first, so each alias is stored by index in the order
    // aliases() gives.
    Value out = c.newArray(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) out.asArray()->items[i] = c.newText(names[i]);
    return out;
}

Value dbGoTop(NativeContext& c) {
    check(c, current(c).goTop(skipDeleted(c)));
    return Value();
}

Value dbGoBottom(NativeContext& c) {
    check(c, current(c).goBottom(skipDeleted(c)));
    return Value();
}

Value dbSkip(NativeContext& c) {
    // The table is fetched before the argument is read, so a missing table is reported ahead of a
    // bad count. The count is 1 when omitted, and a negative one is passed on unchanged.
    Table& t = current(c);
    check(c, t.skip(wholeOr(c, 1, 1), skipDeleted(c)));
    return Value();
}

Value dbGoto(NativeContext& c) {
    Table& t = current(c);
    // An omitted record number is passed on as 0.
    check(c, t.goTo(wholeOr(c, 1, 0)));
    return Value();
}

Value recNo(NativeContext& c) {
    const Table* t = areas(c).currentTable();
    return Value::number(t ? t->recNo() : 0);
}

Value recCount(NativeContext& c) {
    const Table* t = areas(c).currentTable();
    return Value::number(t ? t->recCount() : 0);
}

Value eofF(NativeContext& c) {
    const Table* t = areas(c).currentTable();
    return Value::logical(t ? t->eof() : true);
}

Value bofF(NativeContext& c) {
    const Table* t = areas(c).currentTable();
    return Value::logical(t ? t->bof() : true);
}

Value fCount(NativeContext& c) {
    const Table* t = areas(c).currentTable();
    return Value::number(t ? static_cast<double>(t->fieldCount()) : 0);
}

Value fieldName(NativeContext& c) {
    const Table* t = areas(c).currentTable();
    // Read before the test for a table, so an argument of the wrong kind raises even in an area
    // without one.
    const std::int64_t n = wholeOr(c, 1, 0);
    return c.newText(t ? t->fieldName(n) : std::string());
}

Value fieldPos(NativeContext& c) {
    const std::string_view name = c.text(1);
    const Table* t = areas(c).currentTable();
    return Value::number(t ? static_cast<double>(t->fieldPos(name)) : 0);
}

Value fieldGet(NativeContext& c) {
    Table& t = current(c);
    // The field is resolved first, then read, then converted to a Tervix value; a failure in
    // either of the first two steps raises before the conversion.
    return fieldToValue(c.rt(), check(c, t.get(fieldNumber(c, t, 1))));
}

// FieldPut(n, value): writes the field and answers the value.
Value fieldPut(NativeContext& c) {
    Table& t = current(c);
    // The field is resolved before the value is looked at, so an unknown field name is reported
    // ahead of an unsuitable value.
    const std::int64_t n = fieldNumber(c, t, 1);
    const Value& v = c.arg(2);
    const std::optional<FieldValue> field = valueToField(v);
    if (!field) {
        // A numeric position may match no field, in which case the name is empty and the message
        // leaves it out.
        const std::string name = t.fieldName(n);
        raiseTableError(
            c, tables::makeError(
                   DbfErrc::DataType, c.name(),
                   name.empty() ? "no field value" : "field " + name + " given no field value"));
    }
    check(c, t.put(n, *field));
    // Answers the argument itself; the field is not read back after the write.
    return v;
}

Value dbAppend(NativeContext& c) {
    check(c, current(c).append());
    return Value();
}

Value dbDelete(NativeContext& c) {
    // Delete and recall are the same call with opposite flags, so dbRecall undoes this mark.
    check(c, current(c).setDeleted(true));
    return Value();
}

Value dbRecall(NativeContext& c) {
    check(c, current(c).setDeleted(false));
    return Value();
}

Value deletedF(NativeContext& c) {
    Table* t = areas(c).currentTable();
    // Unlike eof() and bof(), deleted() answers a result that can hold an error, so it goes
    // through check.
    return Value::logical(t ? check(c, t->deleted()) : false);
}

Value dbCommit(NativeContext& c) {
    check(c, current(c).commit());
    return Value();
}

}  // namespace

void raiseTableError(const NativeContext& c, const tables::DbfError& e) {
    ErrorSpec s;
    // The table kinds' genCodes follow the language's own (20 and on); the error object
    // carries the number as its genCode.
    s.code = static_cast<ErrorCode>(e.genCode());
    s.description = e.description;
    // The operation is the name of the called built-in, whichever table call failed.
    s.operation = c.name();
    s.subSystem = e.subSystem;
    s.args = c.argsArray();
    c.raise(s);
}

void addTableBuiltins(NativeTable& t) {
    t.add("DBCREATE", dbCreate);
    t.add("DBUSEAREA", dbUseArea);
    t.add("DBCLOSEAREA", dbCloseArea);
    t.add("DBCLOSEALL", dbCloseAll);
    t.add("DBSELECTAREA", dbSelectArea);
    t.add("SELECT", selectF);
    t.add("ALIAS", aliasF);
    t.add("WORKSPACELIST", workSpaceList);
    t.add("DBGOTOP", dbGoTop);
    t.add("DBGOBOTTOM", dbGoBottom);
    t.add("DBSKIP", dbSkip);
    t.add("DBGOTO", dbGoto);
    t.add("RECNO", recNo);
    t.add("RECCOUNT", recCount);
    // LastRec and RecCount are two names for one function, so a change to recCount affects both.
    t.add("LASTREC", recCount);
    t.add("EOF", eofF);
    t.add("BOF", bofF);
    t.add("FCOUNT", fCount);
    t.add("FIELDNAME", fieldName);
    t.add("FIELDPOS", fieldPos);
    t.add("FIELDGET", fieldGet);
    t.add("FIELDPUT", fieldPut);
    t.add("DBAPPEND", dbAppend);
    t.add("DBDELETE", dbDelete);
    t.add("DELETED", deletedF);
    t.add("DBRECALL", dbRecall);
    t.add("DBCOMMIT", dbCommit);
}

}  // namespace tvx
