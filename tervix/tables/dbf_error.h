// Errors of the table layer (subsystem "DBF") and the result type its operations answer.
// The layer never throws and never aborts: every failure comes back as a DbfError that the
// runtime turns into an error object (description, operation, subSystem "DBF", genCode).
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace tvx::tables {

// The kinds of table errors, with their genCode. The numbers follow the language's own
// kinds (1 to 15) so that one genCode names one kind across subsystems.
enum class DbfErrc : int {
    Create = 20,          // "create error": the file could not be created or written
    Open = 21,            // "open error": the file could not be opened
    NotATable = 22,       // "not a table": the bytes are not a table of the classic layout
    Corrupt = 23,         // "corrupted table": truncated, or descriptors or values damaged
    Read = 24,            // "read error"
    Write = 25,           // "write error"
    ReadOnly = 26,        // "table is read-only"
    NoField = 27,         // "field does not exist"
    DataType = 28,        // "data type error": a value of another type than the field's
    DataWidth = 29,       // "data width error": a number that does not fit its field
    RecordRange = 30,     // "record out of range"
    NotInUse = 31,        // "work area not in use"
    NoAlias = 32,         // "alias does not exist"
    AliasInUse = 33,      // "alias already in use"
    AreaRange = 34,       // "work area out of range"
    FieldDefinition = 35  // "invalid field definition" (creating a table)
};

// The fixed first words of each kind's description.
const char* describe(DbfErrc code);

struct DbfError {
    DbfErrc code = DbfErrc::Open;
    std::string description;  // describe(code), then ": " and the detail (a file, a field)
    std::string operation;    // the function that failed, e.g. "dbUseArea", "FieldPut"
    std::string subSystem = "DBF";

    int genCode() const { return static_cast<int>(code); }
};

DbfError makeError(DbfErrc code, std::string operation, const std::string& detail = {});

struct Ok {};

// A value or the error that kept it from being made.
template <class T = Ok>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::move(value)) {}         // NOLINT: implicit by design
    Result(DbfError error) : state_(std::move(error)) {}  // NOLINT: implicit by design

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() { return std::get<0>(state_); }
    const T& value() const { return std::get<0>(state_); }
    const DbfError& error() const { return std::get<1>(state_); }
    DbfError& error() { return std::get<1>(state_); }

private:
    std::variant<T, DbfError> state_;
};

using Status = Result<Ok>;

}  // namespace tvx::tables
