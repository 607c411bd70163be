// The main job: a small program that uses the library and prints what it computes.
#include <iostream>

#include "orldapi/orldapi.h"

int main() {
    using namespace orl;
    const auto session = DEBUGAPI().New();
    std::cout << "OrlDapi session created; handle " << valueToText(session->handle) << "\n";

    // Breakpoints live in the session's table whether or not a program is loaded.
    session->setBreakpoint("main.prg", 12);
    session->setBreakpoint("main.prg", 30);
    session->setBreakpoint("util.prg", 7);
    session->toggleBreakpoint("main.prg", 30);
    std::cout << "breakpoint table:\n";
    const Value table = session->getAllBreakpoints();
    for (std::size_t i = 1; i <= table.len(); ++i) {
        const Value entry = table.at(i);
        const Value records = entry.at(BP_ENTRY_RECORDS);
        for (std::size_t j = 1; j <= records.len(); ++j) {
            const Value record = records.at(j);
            std::cout << "  " << valueToText(entry.at(BP_ENTRY_FILE)) << " line "
                      << valueToText(record.at(BP_LINE)) << ", state "
                      << valueToText(record.at(BP_STATE)) << ", condition "
                      << valueToText(record.at(BP_CONDITION)) << "\n";
        }
    }

    // No real kernel is installed: the default one refuses to start the program, and the
    // table stays as it was.
    const bool loaded = session->load("/no/such/dir/prog");
    std::cout << "load: " << (loaded ? "loaded" : "not loaded") << "; handle "
              << valueToText(session->handle) << "\n";
    std::cout << "table after load: " << valueToText(session->getAllBreakpoints()) << "\n";

    std::cout << "numbers: " << numberToText(42) << " " << numberToText(0.1) << "\n";
    return 0;
}
