// The interactive prompt (stub until the line editor lands): plain lines from the terminal.
#include "tools/orldbg/interactive.h"

#include <iostream>
#include <string>

#include "tools/orldbg/cli/debugger.h"

namespace orldbg {

void runInteractive(cli::Debugger& debugger) {
    std::string line;
    for (;;) {
        std::cout << "(orldbg) " << std::flush;
        if (!std::getline(std::cin, line)) break;
        if (!debugger.execute(line)) break;
    }
}

}  // namespace orldbg
