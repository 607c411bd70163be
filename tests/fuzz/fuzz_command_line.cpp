// Fuzz target: command lines. The first piece of the input holds command lines, one per line,
// run one after another on one DbgCommand (so later lines see the lists earlier ones made);
// the later pieces are the kernel's answers to what the commands ask. Every line is also
// split with splitParams into one, two and three variables.
#include <string>
#include <vector>

#include "fuzz_kernel.h"
#include "fuzz_support.h"
#include "orldapi/commands/dbg_command.h"
#include "orldapi/core/value_text.h"
#include "orldapi/items/dbg_list.h"
#include "orldapi/platform/platform.h"

namespace {

using namespace orl;
using namespace orl::fuzz;

bool isBlankChar(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string withoutBlanks(const std::string& text) {
    std::string kept;
    for (const char c : text)
        if (!isBlankChar(c)) kept += c;
    return kept;
}

// Splitting drops blanks only: the words, the last one with the rest of the line, hold
// exactly the line's other characters, in order.
void checkSplit(const std::string& line) {
    for (std::size_t n = 1; n <= 3; ++n) {
        std::vector<Value> variables(n);
        std::vector<std::reference_wrapper<Value>> refs(variables.begin(), variables.end());
        const long count = DbgCommand::splitParams(line, refs);
        FUZZ_CHECK(count >= 0 && static_cast<std::size_t>(count) <= n, line);
        std::string joined;
        for (std::size_t i = 0; i < n; ++i) {
            if (i >= static_cast<std::size_t>(count)) {
                FUZZ_CHECK(variables[i].isNil(), "variables beyond the count stay untouched");
                continue;
            }
            const std::string word = variables[i].asString();
            FUZZ_CHECK(variables[i].isString() && !word.empty(), "stored words are texts");
            if (i + 1 < static_cast<std::size_t>(count))
                FUZZ_CHECK(word.find(' ') == std::string::npos, "only the last word has blanks");
            joined += word;
        }
        FUZZ_CHECK(withoutBlanks(joined) == withoutBlanks(line), "splitting lost text: " + line);
        if (count == 0) FUZZ_CHECK(withoutBlanks(line).empty(), "a word was not found: " + line);
    }
}

// A command answers a help or error text, a list, a count (splitParams) or, for rvl before
// any vl, NIL.
void checkResult(const std::string& line, const Value& result) {
    if (result.isString()) {
        const std::string& text = result.asString();
        const bool known = text == platform().stringResource(RES_HELP_HELP) ||
                           text == platform().stringResource(RES_HELP_VL) ||
                           text == platform().stringResource(RES_HELP_RVL) ||
                           text == platform().stringResource(RES_COMMAND_LIST) ||
                           text.starts_with("Error:");
        FUZZ_CHECK(known, "line " + line + " answered " + text);
    } else if (result.isObject()) {
        FUZZ_CHECK(
            result.as<DBGList>() != nullptr || result.as<DbgCommand>() != nullptr,
            "line " + line + " answered an object of class " + result.asObject()->className());
    } else if (result.isNil()) {
        FUZZ_CHECK(contains(lower(line), "rvl") || contains(lower(line), "initclass"),
                   "line " + line + " answered NIL");
    } else {
        FUZZ_CHECK(result.isNumber() && contains(lower(line), "splitparams"),
                   "line " + line + " answered " + show(result));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> pieces = splitAt(inputText(data, size), kPieceSeparator);
    const std::vector<std::string> lines = splitAt(pieces.front(), '\n');
    pieces.erase(pieces.begin());
    FuzzScope scope(pieces);
    const auto session = loadedSession();
    const auto command = DBGCOMMAND().New(session);
    for (const std::string& line : lines) {
        checkSplit(line);
        checkResult(line, command->_execute(line));
    }
    // getDefault hands out one object for the whole process; lines that reach it through
    // the command word must not have bound it to anything but a session.
    if (DbgCommand::oneShot) FUZZ_CHECK(DbgCommand::oneShot->className() == "DbgCommand", "");
    return 0;
}
