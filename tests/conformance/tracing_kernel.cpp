// Writes one kernel call per line: name(arguments) -> answer.
#include "tracing_kernel.h"

#include <cstdio>

namespace orl::test {

// Builds the whole line before one write to standard error, then returns the answer it was given.
// Strings are put in quotes, which sets the text "3" apart from the number 3; other values go
// through valueToText().
Value TracingKernel::trace(const char* name, Value answer,
                           std::initializer_list<const Value*> arguments) {
    std::string line = name;
    line += "(";
    const char* separator = "";
    for (const Value* argument : arguments) {
        line += separator;
        line += argument->isString() ? "\"" + argument->asString() + "\"" : valueToText(*argument);
        separator = ", ";
    }
    line += ") -> ";
    line += answer.isString() ? "\"" + answer.asString() + "\"" : valueToText(answer);
    std::fprintf(stderr, "KERNEL %s\n", line.c_str());
    return answer;
}

}  // namespace orl::test
