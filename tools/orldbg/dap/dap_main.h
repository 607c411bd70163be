// The Debug Adapter Protocol server behind `orldbg --dap`.
#pragma once

namespace orldbg::dap {

// Runs the server with the command line orldbg was given (which holds --dap); answers the
// process exit status.
int runDap(int argc, char** argv);

}  // namespace orldbg::dap
