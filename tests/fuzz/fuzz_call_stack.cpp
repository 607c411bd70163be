// Fuzz target: call-stack texts. The first piece of the input holds call-stack entries, one
// per line, taken apart with EXTRACTPROCNAMEANDLINE; the later pieces are the kernel's answers
// to _DBGREADCALLSTACK while the session reads its call stack and a call-stack list refreshes.
#include <string>
#include <vector>

#include "fuzz_kernel.h"
#include "fuzz_support.h"
#include "orldapi/core/value_text.h"
#include "orldapi/util/call_location.h"

namespace {

using namespace orl;
using namespace orl::fuzz;

// The pieces must be parts of the entry as the entry's separators cut it; a piece that an
// entry does not have leaves its variable alone.
void checkEntry(const std::string& entry) {
    Value procedure;
    Value line;
    Value prefix;
    FUZZ_CHECK(EXTRACTPROCNAMEANDLINE(entry, procedure, line, prefix).isNil(), entry);

    std::string rest = entry;
    const std::size_t colon = entry.find(':');
    if (colon == std::string::npos) {
        FUZZ_CHECK(prefix.isNil(), "no \":\", yet a prefix: " + entry);
    } else {
        FUZZ_CHECK(prefix == Value(entry.substr(0, colon)), "prefix of " + entry);
        rest = trim(entry.substr(colon + 1));
    }
    const std::size_t blank = rest.find(' ');
    if (blank == std::string::npos) {
        FUZZ_CHECK(procedure.isNil(), "no blank, yet a procedure: " + entry);
        FUZZ_CHECK(line == Value(rest), "line of " + entry);
        return;
    }
    const std::string word = trim(rest.substr(0, blank));
    FUZZ_CHECK(procedure.isString(), entry);
    const std::string& name = procedure.asString();
    FUZZ_CHECK(name.find(' ') == std::string::npos, "a procedure with a blank: " + entry);
    // The code-block marker, when the word has one, is the only thing removed.
    const std::size_t removed = contains(word, "(B)") ? 3 : 0;
    FUZZ_CHECK(name.size() + removed == word.size(), "procedure " + name + " of " + entry);
    FUZZ_CHECK(line == Value(trim(rest.substr(blank + 1))), "line of " + entry);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> pieces = splitAt(inputText(data, size), kPieceSeparator);
    for (const std::string& entry : splitAt(pieces.front(), '\n')) checkEntry(entry);
    return 0;
}
