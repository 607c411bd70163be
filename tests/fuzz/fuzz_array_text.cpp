// Fuzz target: array texts. The input is read as the text form of an array with CHARA2VAR;
// what it reads must be an array of the element kinds the reader makes, written back by the
// value-to-text serialisation it must read the same, and a given array is filled in place.
#include <algorithm>
#include <string>

#include "fuzz_support.h"
#include "orldapi/core/value_text.h"
#include "orldapi/variables/records.h"

namespace {

using namespace orl;
using namespace orl::fuzz;

// Elements are texts, numbers, logicals, NIL or arrays of those. Texts may hold any character:
// the text form writes each in a delimiter it does not contain, so every array read here must
// read back the same. Answers the depth of the array.
std::size_t checkElements(const Value& array, const std::string& input) {
    std::size_t depth = 1;
    for (std::size_t i = 1; i <= array.len(); ++i) {
        const Value element = array.at(i);
        if (element.isArray()) {
            depth = std::max(depth, 1 + checkElements(element, input));
            continue;
        }
        FUZZ_CHECK(
            element.isString() || element.isNumber() || element.isLogical() || element.isNil(),
            "element " + show(element) + " of " + input);
    }
    return depth;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = inputText(data, size);
    const Value result = CHARA2VAR(text, "A");
    if (!contains(text, "{")) {
        FUZZ_CHECK(result.isNil(), "no brace, yet " + show(result));
        const Value given = Value::array({1});
        FUZZ_CHECK(CHARA2VAR(text, "A", given) == given, "no brace: the given array comes back");
        return 0;
    }
    FUZZ_CHECK(result.isArray(), "a brace, yet " + show(result));
    checkElements(result, text);

    // Written back and read again, by this reader and by the core's reader of array texts.
    const std::string written = valueToText(result);
    FUZZ_CHECK(
        sameValue(CHARA2VAR(written, "A"), result),
        text + " read as " + written + ", which reads as " + valueToText(CHARA2VAR(written, "A")));
    FUZZ_CHECK(sameValue(textToValue(written, "A"), result),
               text + " read as " + written + ", which the core reads as " +
                   valueToText(textToValue(written, "A")));

    // A given array is the one the outermost braces fill.
    const Value given = Value::array();
    const Value filled = CHARA2VAR(text, "A", given);
    FUZZ_CHECK(filled == given && sameValue(filled, result), "the given array is filled");
    return 0;
}
