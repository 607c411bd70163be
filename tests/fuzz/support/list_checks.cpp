// Checks shared by the fuzz targets whose lists of variables the kernel's answers refresh.
#include "list_checks.h"

#include <string>

#include "fuzz_support.h"
#include "orldapi/core/deep_copy.h"
#include "orldapi/core/value_text.h"

namespace orl::fuzz {

// Refreshes a variable list and holds the outcome against the rules that tie together the returned
// status, the change array and the list itself. The caller's records are copied before the refresh
// and compared after it; then the appended records are walked, and checkVariableListViews goes
// over the refreshed list. That second function needs no refresh, so it can also be run alone on a
// list.
int checkVariableListRefresh(DBGVariableList& list, Value changes) {
    const bool passedArray = changes.isArray();
    // Copied in depth because the records are arrays inside an array: an in-place edit of one must
    // not reach the copy it is compared with.
    const Value ownRecords = passedArray ? deepCopy(changes) : Value();
    const std::size_t entriesBefore = passedArray ? changes.len() : 0;

    const int status = list.refresh(changes);
    FUZZ_CHECK(status == 0 || status == 1 || status == 2, std::to_string(status));
    const std::size_t entriesAfter = changes.isArray() ? changes.len() : 0;
    if (passedArray) {
        FUZZ_CHECK(changes.isArray() && entriesAfter >= entriesBefore, show(changes));
        // The caller's own records stay as they were.
        for (std::size_t i = 1; i <= entriesBefore; ++i)
            FUZZ_CHECK(
                sameValue(changes.at(i), ownRecords.at(i)),
                "the caller's record " + show(ownRecords.at(i)) + " became " + show(changes.at(i)));
    }
    if (status == 0) FUZZ_CHECK(changes.isArray() && entriesAfter == entriesBefore, show(changes));
    if (status == 2) FUZZ_CHECK(entriesAfter == entriesBefore, "a rebuild reports no records");
    // Records already in the array excuse a status of 1 without new ones: 2 before and 2 after
    // passes, 0 before and 0 after fails.
    if (status == 1)
        FUZZ_CHECK(entriesAfter > entriesBefore || entriesBefore > 0,
                   "a change without a change record");
    // Positions count from 1, so 0 lets the first record name any position. Later ones must rise:
    // 2 then 5 passes, 2 then 2 fails.
    std::size_t last = 0;
    for (std::size_t i = entriesBefore + 1; i <= entriesAfter; ++i) {
        const Value entry = changes.at(i);
        const long long position = entry.at(1).asInteger();
        const Value kind = entry.at(2);
        FUZZ_CHECK(entry.len() == 2 && (kind == Value(1) || kind == Value(4)), show(entry));
        // The test for at least 1 comes before the casts, since a negative position would turn
        // into a huge unsigned number.
        FUZZ_CHECK(position >= 1 && static_cast<std::size_t>(position) <= list.count() &&
                       static_cast<std::size_t>(position) > last,
                   "change record " + show(entry) + " in a list of " +
                       std::to_string(list.count()) + ": " + show(changes));
        last = static_cast<std::size_t>(position);
    }
    checkVariableListViews(list);
    return status;
}

void checkVariableListViews(const DBGVariableList& list) {
    const std::size_t count = list.count();
    FUZZ_CHECK(list.getVariables().size() == count, "a list of variables only");
    for (std::size_t position = 1; position <= count; ++position) {
        const Value row = list.getItems(position);
        FUZZ_CHECK(row.isArray() && row.len() == 6, "row " + show(row));
        const VariablePtr variable = list.getVariable(position);
        // Names may repeat, so an earlier position is accepted: with a, b, a the row at 3 may be
        // found at 1. A name that is no text is not checked.
        const std::size_t found = list.findItem(variable->getName());
        if (variable->getName().isString())
            FUZZ_CHECK(found >= 1 && found <= position, "findItem " + show(variable->getName()));
    }
    FUZZ_CHECK(list.toString().ends_with("Sum:" + numberToText(static_cast<double>(count))),
               list.toString());
    const Value saved = list.save();
    FUZZ_CHECK(saved.isArray() && saved.len() == count, "saved form " + show(saved));
}

}  // namespace orl::fuzz
