// Fuzz target: value texts, the core's text-to-value conversion every reader ends in. Every
// line of the input is read for each type letter; what it reads, written by the value-to-text
// serialisation, must read back the same.
#include <cmath>
#include <string>

#include "fuzz_support.h"
#include "orldapi/core/value_text.h"

namespace {

using namespace orl;
using namespace orl::fuzz;

void checkLine(const std::string& line) {
    FUZZ_CHECK(!std::isnan(parseNumber(line)), "parseNumber of " + line);
    for (const char* letter : {"U", "L", "N", "D", "C", "M", "O", "A", "B", "X", ""}) {
        const Value value = textToValue(line, letter);
        const std::string written = valueToText(value);
        const std::string kind = letter;
        if (kind == "B") {
            FUZZ_CHECK(value.isCodeBlock() && written == line, "code block " + line);
            continue;
        }
        if (kind == "A") {
            FUZZ_CHECK(value.isNil() || value.isArray(), "array of " + line);
            // Every text element is written in a delimiter it does not contain, so every
            // array read from text reads back the same.
            if (value.isArray())
                FUZZ_CHECK(sameValue(textToValue(written, "A"), value),
                           line + " read as " + written + ", which reads as " +
                               valueToText(textToValue(written, "A")));
            continue;
        }
        FUZZ_CHECK(sameValue(textToValue(written, letter), value),
                   "letter " + kind + ": " + line + " read as " + written + ", which reads as " +
                       valueToText(textToValue(written, letter)));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (const std::string& line : splitAt(inputText(data, size), '\n')) checkLine(line);
    return 0;
}
