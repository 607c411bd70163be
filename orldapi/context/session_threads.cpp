// DebugAPI: the debuggee's threads as new thread objects, and the kernel's current thread.
#include "orldapi/context/thread.h"
#include "orldapi/session/debug_api.h"
#include "orldapi/session/kernel.h"

namespace orl {

std::vector<std::shared_ptr<DBGThread>> DebugAPI::getThreads() {
    Value records;
    if (!debugKernel()->_DBGGETALLTHREADS(handle, records).isTrue()) return {};
    return STRINGARRAYTODBGTHREADARRAY(records, records.len(), weak_from_this().lock());
}

std::shared_ptr<DBGThread> DebugAPI::getCurrentThread() {
    for (const ThreadPtr& thread : getThreads())
        if (thread->isRunning()) return thread;
    return nullptr;
}

Value DebugAPI::getCurrentThreadId() { return debugKernel()->_DBGGETCURRENTTHREAD(handle); }

}  // namespace orl
