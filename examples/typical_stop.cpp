// The main job: a small program that uses the library and prints what it computes. Until a
// debugging session can run, it shows the conversions a session relies on.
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

    // The conversions the session relies on.
    std::cout << "numbers:      " << numberToText(42) << " " << numberToText(0.1) << "\n";
    std::cout << "array:        " << valueToText(Value::array({1, "two", true, Value::array({3})}))
              << "\n";
    std::cout << "SECTOCTIME:   3661 s -> " << SECTOCTIME(3661) << ", 360000 s -> "
              << SECTOCTIME(360000) << "\n";
    std::cout << "CTIMETOSEC:   \"12:30\" -> " << numberToText(CTIMETOSEC("12:30")) << " s\n";
    std::cout << "INTTOHEXSTR:  255 -> " << INTTOHEXSTR(255) << ", -1 -> " << INTTOHEXSTR(-1)
              << "\n";
    std::cout << "INTTOBINSTR:  5 -> " << INTTOBINSTR(5) << "\n";
    std::cout << "HEXSTRTOINT:  \"ff\" -> " << numberToText(HEXSTRTOINT("ff")) << "\n";
    std::cout << "TRANSFORMBIN: exception code -1073741819 -> 0x"
              << TRANSFORMBIN(-1073741819, "H8*") << "\n";
    std::cout << "STCONV:       6 -> " << valueToText(STCONV(6)) << ", \"Static\" -> "
              << valueToText(STCONV("Static")) << "\n";
    Value procedure, line, prefix;
    EXTRACTPROCNAMEANDLINE("3:(I)DBGLIST:INIT 120", procedure, line, prefix);
    std::cout << "call stack:   \"3:(I)DBGLIST:INIT 120\" -> frame " << valueToText(prefix)
              << ", procedure " << valueToText(procedure) << ", line " << valueToText(line) << "\n";
    return 0;
}
