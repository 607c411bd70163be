// orldbg at a terminal: the prompt with line editing, history in ~/.orldbg_history, tab
// completion, and CTRL-C that stops the running program instead of the debugger.
#pragma once

namespace orldbg {

namespace cli {
class Debugger;
}

// Reads and runs commands until `quit` or the end of input.
void runInteractive(cli::Debugger& debugger);

}  // namespace orldbg
