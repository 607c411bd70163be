/*
 * Turns table error codes into the DbfError values that the table layer answers. makeError takes
 * the fixed words for a code from describe and appends the caller's detail, so the same kind of
 * failure starts with the same words everywhere it is used.
 */
#include "tervix/tables/dbf_error.h"

namespace tvx::tables {

const char* describe(DbfErrc code) {
    switch (code) {
        case DbfErrc::Create:
            return "create error";
        case DbfErrc::Open:
            return "open error";
        case DbfErrc::NotATable:
            return "not a table";
        case DbfErrc::Corrupt:
            return "corrupted table";
        case DbfErrc::Read:
            return "read error";
        case DbfErrc::Write:
            return "write error";
        case DbfErrc::ReadOnly:
            return "table is read-only";
        case DbfErrc::NoField:
            return "field does not exist";
        case DbfErrc::DataType:
            return "data type error";
        case DbfErrc::DataWidth:
            return "data width error";
        case DbfErrc::RecordRange:
            return "record out of range";
        case DbfErrc::NotInUse:
            return "work area not in use";
        case DbfErrc::NoAlias:
            return "alias does not exist";
        case DbfErrc::AliasInUse:
            return "alias already in use";
        case DbfErrc::AreaRange:
            return "work area out of range";
        case DbfErrc::FieldDefinition:
            return "invalid field definition";
    }
    // Reached for a value outside the enumeration, such as one made by a cast. Without a default
    // label, compilers that check enum switches can point out a kind that has no case.
    return "table error";
}

DbfError makeError(DbfErrc code, std::string operation, const std::string& detail) {
    DbfError e;
    e.code = code;
    e.description = describe(code);
    // DataWidth with the detail `PRICE` gives `data width error: PRICE`; an empty detail adds no
    // colon.
    if (!detail.empty()) e.description += ": " + detail;
    e.operation = std::move(operation);
    return e;
}

}  // namespace tvx::tables
