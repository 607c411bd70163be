// Checks shared by the fuzz targets whose lists of variables the kernel's answers refresh.
#pragma once

#include "orldapi/items/variable_list.h"

namespace orl::fuzz {

// Refreshes the list with the change array and checks the answer: a status of 0, 1 or 2;
// change records {position, kind} of kind 1 or 4, in increasing positions inside the list,
// only for a status of 1; the caller's own records kept; a list of variables afterwards.
int checkVariableListRefresh(DBGVariableList& list, Value changes);

// What every variable list shows: its variables' rows, its text form and its saved form.
void checkVariableListViews(const DBGVariableList& list);

}  // namespace orl::fuzz
