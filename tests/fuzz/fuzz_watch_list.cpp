// Fuzz target: the lists that poll the debuggee by evaluation. Every piece of the input is one
// answer of the debuggee (a typed value text, an error text, or a refusal), taken in call order
// while a watch list, a work-area list (aliases as an array text, the current area's number)
// and a settings list are filled and refreshed in turn.
#include <string>
#include <vector>

#include "fuzz_kernel.h"
#include "fuzz_support.h"
#include "list_checks.h"
#include "orldapi/context/work_area_list.h"
#include "orldapi/items/environment_views.h"
#include "orldapi/items/expression_list.h"

namespace {

using namespace orl;
using namespace orl::fuzz;

Value changeArray(int round) {
    if (round % 3 == 0) return {};
    if (round % 3 == 1) return Value::array();
    return Value::array({Value::array({1, 1})});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzScope scope(splitAt(inputText(data, size), kPieceSeparator));
    FuzzKernel& kernel = scope.kernel();
    const auto session = loadedSession();

    const auto watches = DBGEXPRESSIONLIST().New(session);
    watches->add("nCount", "nCount");
    watches->add("cName", "Upper(cName)");
    checkVariableListViews(*watches);
    const auto areas = DBGWORKAREALIST().New(session);
    const auto settings = DBGSETLIST().New(session);
    settings->add(1, 3);
    checkVariableListViews(*settings);

    for (int round = 0; kernel.piecesLeft() > 0 && round < 8; ++round) {
        checkVariableListRefresh(*watches, changeArray(round));
        checkVariableListRefresh(*areas, changeArray(round + 1));
        if (areas->count() > 0)
            areas->setCurrent(static_cast<std::size_t>(round) % areas->count() + 1);
        checkVariableListRefresh(*settings, changeArray(round + 2));
    }
    return 0;
}
