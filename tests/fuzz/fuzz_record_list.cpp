// Fuzz target: record lists. Every piece of the input is one answer of the kernel while the
// session reads its locals, statics, privates, publics and fields in turn: an array of
// record texts (one per line, an optional first line "#n" giving the count) for locals and
// statics, a record list text for the others.
#include <string>
#include <vector>

#include "fuzz_kernel.h"
#include "fuzz_support.h"
#include "orldapi/core/value_text.h"
#include "orldapi/variables/dbg_variable.h"
#include "orldapi/variables/system_data.h"

namespace {

using namespace orl;
using namespace orl::fuzz;

constexpr const char* kMarker = "\\$HANDLE";

void checkVariables(const VariableVector& variables, const std::string& answer) {
    for (const VariablePtr& variable : variables) {
        FUZZ_CHECK(variable != nullptr, "a variable for every entry");
        FUZZ_CHECK(variable->getAppHandle() == Value(1), "the session's handle");
        FUZZ_CHECK(variable->getOwner() == nullptr, "variables of records have no owner");
        FUZZ_CHECK(contains(answer, variable->getName().asString()), "name from the answer");
    }
}

// Locals and statics: at most one variable per record among the first count.
void checkArrayRead(const VariableVector& variables, const std::string& answer) {
    const std::vector<std::string> lines = splitAt(answer, '\n');
    std::size_t records = lines.size();
    if (!lines.front().empty() && lines.front().front() == '#') {
        const double count = parseNumber(lines.front().substr(1));
        records = lines.size() - 1;
        if (count < static_cast<double>(records)) records = count < 1 ? 0 : std::size_t(count);
    }
    std::size_t marked = 0;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (contains(lines[i], kMarker)) ++marked;
    FUZZ_CHECK(variables.size() <= records && variables.size() <= marked,
               std::to_string(variables.size()) + " variables from " + answer);
    checkVariables(variables, answer);
}

// Privates, publics and fields: one variable at most per marker, none from a hidden record.
void checkListRead(const VariableVector& variables, const std::string& answer) {
    FUZZ_CHECK(variables.size() <= occurrences(answer, kMarker),
               std::to_string(variables.size()) + " variables from " + answer);
    for (const VariablePtr& variable : variables) {
        for (const Value& part : {variable->getName(), variable->getSysData().at(SD_VALUE_TEXT)}) {
            FUZZ_CHECK(!contains(part.asString(), "@PARA") &&
                           !contains(part.asString(), "_QZ2DEBUGGERRUNNING"),
                       "a hidden record was read: " + answer);
        }
    }
    checkVariables(variables, answer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzScope scope(splitAt(inputText(data, size), kPieceSeparator));
    FuzzKernel& kernel = scope.kernel();
    // An array variable asks the debuggee for its length; the pieces are for the reads.
    kernel.fixedEvaluation = "N: 3";
    const auto session = loadedSession();
    using Reader = VariableVector (DebugAPI::*)();
    const Reader arrayReaders[] = {&DebugAPI::getLocalVariables, &DebugAPI::getStaticVariables};
    const Reader listReaders[] = {&DebugAPI::getPrivateVariables, &DebugAPI::getPublicVariables,
                                  &DebugAPI::getFieldVariables};
    for (int round = 0; kernel.piecesLeft() > 0 && round < 16; ++round) {
        for (const Reader reader : arrayReaders) {
            const auto answer = kernel.peekPiece();
            const VariableVector variables = ((*session).*reader)();
            if (!answer || (!answer->empty() && answer->front() == kRefusal))
                FUZZ_CHECK(variables.empty(), "a failed read gives no variables");
            else
                checkArrayRead(variables, *answer);
        }
        for (const Reader reader : listReaders) {
            const auto answer = kernel.peekPiece();
            const VariableVector variables = ((*session).*reader)();
            if (!answer || (!answer->empty() && answer->front() == kRefusal))
                FUZZ_CHECK(variables.empty(), "a failed read gives no variables");
            else
                checkListRead(variables, *answer);
        }
    }
    return 0;
}
