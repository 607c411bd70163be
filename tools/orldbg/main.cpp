// orldbg: the command-line debugger. `orldbg --dap` serves the Debug Adapter Protocol instead.
#include <cstdio>
#include <cstring>

#ifdef ORLDBG_HAVE_DAP
#include "tools/orldbg/dap/dap_main.h"
#endif

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) break;
#ifdef ORLDBG_HAVE_DAP
        if (std::strcmp(argv[i], "--dap") == 0) return orldbg::dap::runDap(argc, argv);
#endif
    }
    std::fputs("orldbg: the command-line debugger is not built yet\n", stderr);
    return 2;
}
