// The program's environment as the built-ins of tables.cpp and environment.cpp see it: the
// work areas and the locale entries of one runtime (the settings are the runtime's own
// table, Runtime::settings), and the registration of those two groups. The Runtime owns its
// environment (Runtime::environment), so the tables close when the runtime ends.
#pragma once

#include "tervix/builtins/builtins.h"
#include "tervix/environment/locale_table.h"
#include "tervix/tables/dbf_error.h"
#include "tervix/tables/work_areas.h"

namespace tvx {

struct ProgramEnvironment {
    tables::WorkAreas areas;
    env::LocaleTable locale = env::LocaleTable::fromEnvironment();
};

// The environment of the runtime, made at its first use. Called with the interpreter lock
// held, as every built-in is.
ProgramEnvironment& programEnvironment(Runtime& rt);

// Raises a table error as a Tervix error object: its description and genCode, subsystem
// "DBF", the operation the called function's name, the call's arguments.
[[noreturn]] void raiseTableError(const NativeContext& c, const tables::DbfError& e);

// dbCreate, dbUseArea, dbCloseArea, dbCloseAll, dbSelectArea, Select, Alias, WorkSpaceList,
// dbGoTop, dbGoBottom, dbSkip, dbGoto, RecNo, RecCount, LastRec, Eof, Bof, FCount,
// FieldName, FieldPos, FieldGet, FieldPut, dbAppend, dbDelete, Deleted, dbRecall, dbCommit.
void addTableBuiltins(NativeTable& t);
// Set, SetLocale, Memory.
void addEnvironmentBuiltins(NativeTable& t);

}  // namespace tvx
