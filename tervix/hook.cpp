// The statement hook's attention path. Every statement (and block entry, and FOR turn)
// tests Runtime::attention; when it is raised the VM comes here, with every live value
// reachable from the roots (a safe point). Today: collection and evaluation budgets; the
// debug agent's requests (a stop, a step, a breakpoint line) and thread switches belong here
// too.
#include "tervix/debug/agent.h"
#include "tervix/errors.h"
#include "tervix/threads.h"
#include "tervix/vm.h"

namespace tvx {

void attend(Thread& th) {
    Runtime& rt = th.rt;
    rt.attention = false;
    if (th.budgetOn) {
        rt.attention = true;
        if (th.budget == 0) {
            ErrorSpec s;
            s.code = ErrorCode::Budget;
            s.description = "evaluation budget exhausted";
            raise(th, s);
        }
        --th.budget;
    }
    if (rt.heap.collectionDue() || rt.heap.stress()) {
        rt.collect();
        if (th.budgetOn || rt.heap.stress()) rt.attention = true;
    }
    // Thread switches, a disabled thread's wait, the end of other threads (threads.h).
    threadSafePoint(th);
    if (debug::agentActive) debug::onSafePoint(th);
}

}  // namespace tvx
