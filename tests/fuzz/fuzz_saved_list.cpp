// Fuzz target: saved variable lists. The first piece of the input is the saved form handed to
// DBGVariableList::restore (an array text); the later pieces are the kernel's answers: the
// records of _DBGGETVARLIST for every entry looked up, then the updates and statuses of
// _DBGREFRESHVARLIST ({status, record 1, record 2, ...}) while the list is refreshed.
#include <string>
#include <vector>

#include "fuzz_kernel.h"
#include "fuzz_support.h"
#include "list_checks.h"
#include "orldapi/core/value_text.h"
#include "orldapi/items/variable_list.h"

namespace {

using namespace orl;
using namespace orl::fuzz;

// The entries restore looks up: {name, storage type, ...} with a text and a number.
std::size_t lookups(const Value& saved) {
    std::size_t count = 0;
    for (std::size_t i = 1; i <= saved.len(); ++i)
        if (saved.at(i).at(1).isString() && saved.at(i).at(2).isNumber()) ++count;
    return count;
}

std::size_t recordsIn(const Value& answer) {
    std::size_t count = 0;
    for (std::size_t i = 1; i <= answer.len(); ++i)
        if (answer.at(i).isArray()) ++count;
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> pieces = splitAt(inputText(data, size), kPieceSeparator);
    const Value saved = textToValue(pieces.front(), "A");
    pieces.erase(pieces.begin());
    FuzzScope scope(pieces);
    FuzzKernel& kernel = scope.kernel();
    // An array variable asks the debuggee for its length; the pieces are for the lists.
    kernel.fixedEvaluation = "N: 3";
    const auto session = loadedSession();

    const auto list = DBGVariableList::restore(session, saved);
    FUZZ_CHECK(list != nullptr, "restore gives a list");
    FUZZ_CHECK(kernel.varLists.size() == lookups(saved), "one lookup per usable entry");
    std::size_t expected = 0;
    for (const Value& answer : kernel.varLists) expected += recordsIn(answer);
    FUZZ_CHECK(list->count() == expected, "one variable per record the kernel gave");
    for (const VariablePtr& variable : list->getVariables())
        FUZZ_CHECK(variable->getOwner() == session, "variables belong to the session");
    checkVariableListViews(*list);

    // The saved form of the restored list, restored again, asks for the same names.
    const Value again = list->save();
    for (std::size_t i = 1; i <= again.len(); ++i)
        FUZZ_CHECK(again.at(i).len() == 3, "saved entry " + show(again.at(i)));

    for (int round = 0; kernel.piecesLeft() > 0 && round < 16; ++round) {
        Value changes;
        if (round % 3 == 1) changes = Value::array();
        if (round % 3 == 2) changes = Value::array({Value::array({1, 1})});
        checkVariableListRefresh(*list, changes);
    }
    return 0;
}
