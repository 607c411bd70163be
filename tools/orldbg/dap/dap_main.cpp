// Placeholder until the server lands: says so and fails.
#include "tools/orldbg/dap/dap_main.h"

#include <cstdio>

namespace orldbg::dap {

int runDap(int, char**) {
    std::fputs("orldbg: --dap is not available in this build\n", stderr);
    return 2;
}

}  // namespace orldbg::dap
