// Fuzz target: variable record texts. Every line of the input is read with
// STRINGTODBGVARIABLE and all lines together with STRINGARRAYTODBGVARARRAY. A record that
// reads true is written again from what was read (its handle text, a token, its name, its
// letter and the value-to-text serialisation of its value) and must read the same.
#include <string>
#include <vector>

#include "fuzz_kernel.h"
#include "fuzz_support.h"
#include "orldapi/core/value_text.h"
#include "orldapi/variables/dbg_variable.h"
#include "orldapi/variables/records.h"
#include "orldapi/variables/system_data.h"

namespace {

using namespace orl;
using namespace orl::fuzz;

// Letters whose value the record itself carries (arrays and objects are asked of the
// debuggee or named by their class).
bool carriesValue(const std::string& letter) {
    return letter == "N" || letter == "C" || letter == "L" || letter == "D" || letter == "U";
}

struct Reading {
    Value handle, name, letter, valueText, value;
};

Reading readingOf(const DBGVariable& variable) {
    return {variable.getHandle(), variable.getName(), variable.getDataType(),
            variable.getSysData().at(SD_VALUE_TEXT), variable.getValue()};
}

std::string describe(const Reading& r) {
    return "handle " + show(r.handle) + ", name " + show(r.name) + ", letter " + show(r.letter) +
           ", value text " + show(r.valueText) + ", value " + show(r.value);
}

// Reads one record; answers whether it read true.
bool checkRecord(const std::string& record) {
    VariablePtr variable;
    const bool read = STRINGTODBGVARIABLE(record, variable);
    if (!read) {
        FUZZ_CHECK(variable == nullptr, "a record that reads false set the variable");
        return false;
    }
    FUZZ_CHECK(contains(record, "\\$HANDLE"), "a record without the marker read true");
    FUZZ_CHECK(variable != nullptr, "a record that reads true gives a variable");
    const Reading first = readingOf(*variable);
    FUZZ_CHECK(first.letter.isString() && first.letter.asString().size() == 1, describe(first));
    FUZZ_CHECK(first.name.isString() && first.valueText.isString(), describe(first));
    FUZZ_CHECK(variable->getSysData().at(SD_HANDLE_TEXT) == Value(HANDLETOSTR(first.handle)),
               describe(first));
    FUZZ_CHECK(first.name.asString() == trim(first.name.asString()) &&
                   !contains(first.name.asString(), " "),
               describe(first));

    // Written again and read back. A record whose name is empty had no blank to end its
    // name: written again, its letter would stand where the name goes.
    const std::string letter = first.letter.asString();
    if (first.name.asString().empty()) return true;
    const std::string valueText =
        carriesValue(letter) ? valueToText(first.value) : first.valueText.asString();
    const std::string again =
        HANDLETOSTR(first.handle) + " 0 " + first.name.asString() + " " + letter + ": " + valueText;
    VariablePtr copy;
    FUZZ_CHECK(STRINGTODBGVARIABLE(again, copy) && copy, "written again: " + again);
    const Reading second = readingOf(*copy);
    FUZZ_CHECK(sameValue(second.handle, first.handle) && second.name == first.name &&
                   second.letter == first.letter,
               record + " read as " + describe(first) + "; written again as " + again +
                   " it reads as " + describe(second));
    if (carriesValue(letter))
        FUZZ_CHECK(sameValue(second.value, first.value), record + " read as " + describe(first) +
                                                             "; written again as " + again +
                                                             " it reads as " + describe(second));
    else
        FUZZ_CHECK(second.valueText == first.valueText, "value text after " + again);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzScope scope({});
    // An array variable asks the debuggee for its length.
    scope.kernel().fixedEvaluation = "N: 3";
    const std::vector<std::string> lines = splitAt(inputText(data, size), '\n');
    Value records = Value::array();
    std::size_t readable = 0;
    for (const std::string& line : lines) {
        records.append(line);
        if (checkRecord(line)) ++readable;
    }
    const VariableVector variables =
        STRINGARRAYTODBGVARARRAY(records, static_cast<double>(records.len()), 7);
    FUZZ_CHECK(variables.size() == readable, "one variable per readable record");
    for (const VariablePtr& variable : variables)
        FUZZ_CHECK(variable && variable->getAppHandle() == Value(7), "the application handle");
    // A count beyond the array, below 1 or not a number reads no more records.
    FUZZ_CHECK(STRINGARRAYTODBGVARARRAY(records, records.len() + 5.5, 7).size() == readable,
               "a count beyond the array");
    FUZZ_CHECK(STRINGARRAYTODBGVARARRAY(records, -1, 7).empty(), "a negative count");
    FUZZ_CHECK(STRINGARRAYTODBGVARARRAY(records, "2", 7).empty(), "a count that is no number");
    return 0;
}
