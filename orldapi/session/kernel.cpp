// The refusing kernel, and the process-wide kernel (by default the process kernel).
#include "orldapi/session/kernel.h"

#include <mutex>

#include "orldapi/core/no_destructor.h"
#include "orldapi/kernel/process_kernel.h"
#include "orldapi/platform/string_resources.h"
#include "orldapi/session/guarded_kernel.h"

namespace orl {

// Gives the kernel interface a set of fixed failure answers and keeps the one kernel the process
// uses. The refusing answers hold no state and leave by-reference arguments untouched, so a caller
// must test the answer before reading what it passed in. A mutex-protected holder keeps the
// current guard: lookups copy a shared pointer out under the lock and the kernel is called after
// its release, while an installation builds a new guard and swaps it in. The first lookup or
// installation creates the holder.
DebugKernel::~DebugKernel() = default;

Value RefusingKernel::_DBGLOADAPPLICATION(const Value&, const Value&, const Value&, const Value&) { return 0; }
Value RefusingKernel::_DBGDELETEAPPLICATION(const Value&) { return false; }
Value RefusingKernel::_DBGAPICONFIGURE(const Value&, const Value&, const Value&) { return false; }
Value RefusingKernel::_DBGHASDEBUGINFO() { return false; }
// State 0 also ends a front end's run loop, so a loop driven by this kernel stops instead of
// spinning.
Value RefusingKernel::_DBGRUNSTATE(const Value&) { return 0; }
Value RefusingKernel::_DBGEXITCODE(const Value&) { return -1; }
Value RefusingKernel::_DBGLASTERROR() { return 259; }
Value RefusingKernel::_DBGSTEPOVER(const Value&) { return false; }
Value RefusingKernel::_DBGREDOSTEPOVER(const Value&) { return false; }
Value RefusingKernel::_DBGSTEPBACK(const Value&) { return false; }
Value RefusingKernel::_DBGSTEPINTO(const Value&) { return false; }
Value RefusingKernel::_DBGGO(const Value&) { return false; }
Value RefusingKernel::_DBGSTOP(const Value&) { return false; }
Value RefusingKernel::_DBGKILLDEBUGGEE(const Value&) { return false; }
Value RefusingKernel::_DBGSETUSERBREAKPOINT(const Value&, const Value&, const Value&) { return false; }
Value RefusingKernel::_DBGRESETUSERBREAKPOINT(const Value&, const Value&, const Value&) { return false; }
Value RefusingKernel::_DBGDELETEUSERBREAKPOINTS(const Value&) { return false; }
Value RefusingKernel::_DBGREADBREAKPOINTS(const Value&, const Value&, Value&) { return false; }
// After an exception the guard passes on the same variables, which the throwing kernel may have
// partly filled. Nothing resets them here, so only the false answer marks their content as
// unusable.
Value RefusingKernel::_DBGGETCURRENTFILEANDLINE(const Value&, Value&, Value&) { return false; }
Value RefusingKernel::_DBGGETMODULES(const Value&, Value&) { return false; }
Value RefusingKernel::_DBGGETFILENAMES(const Value&, Value&) { return false; }
Value RefusingKernel::_DBGGETMODULEFILES(const Value&, const Value&, Value&) { return false; }
Value RefusingKernel::_DBGGETMODULEPROCEDURES(const Value&, const Value&, Value&) { return false; }
Value RefusingKernel::_DBGGETCONTEXT(const Value&, Value&, Value&, Value&) { return false; }
Value RefusingKernel::_DBGGETMODULEFILE(const Value&, const Value&) { return {}; }
Value RefusingKernel::_DBGADDSOURCEPATH(const Value&, const Value&) { return false; }
Value RefusingKernel::_DBGSEARCHSOURCEFILE(const Value&, const Value&) { return false; }
Value RefusingKernel::_DBGGETFIRSTPROCEDURELINE(const Value&, const Value&, const Value&) { return 0; }
Value RefusingKernel::_DBGGETPROCEDURELINE(const Value&, const Value&, const Value&) { return 0; }
Value RefusingKernel::_DBGSETPROCEDURE(const Value&, const Value&, const Value&, const Value&) { return false; }
// The prefix is 21 characters long, so the message starts at character 22, where readers of an
// error text expect the description.
Value RefusingKernel::_DBGEXECUTEMACRO(const Value&) { return std::string(kErrorPrefix) + builtinStringResource(265); }
Value RefusingKernel::_DBGREADLOCALS(const Value&, Value&, Value&) { return false; }
Value RefusingKernel::_DBGREADSTATICS(const Value&, Value&, Value&) { return false; }
Value RefusingKernel::_DBGREADPRIVATEPUBLIC(const Value&, Value&, const Value&) { return false; }
// NIL is not an array, which is how a caller recognises that no variable matched.
Value RefusingKernel::_DBGGETVARLIST(const Value&, const Value&, const Value&) { return {}; }
// 0 says that the records were not replaced by those of a new context, so the list keeps the ones
// it has.
Value RefusingKernel::_DBGREFRESHVARLIST(const Value&, Value&, const Value&) { return 0; }
Value RefusingKernel::_DBGGETMEMBER(const Value&, const Value&) { return ""; }
Value RefusingKernel::_DBGCONNEWNIL() { return ""; }
Value RefusingKernel::_DBGCONRELEASE(const Value&) { return false; }
Value RefusingKernel::_DBGGETELEMENTS(const Value&, const Value&, const Value&, const Value&) { return Value::array(); }
Value RefusingKernel::_DBGREADCALLSTACK(const Value&, Value&) { return false; }
// False is no failure here: it permits rebuilding the call stack, and the false answer of
// _DBGREADCALLSTACK then keeps its text from being used.
Value RefusingKernel::_DBGGETINCALLSTACK() { return false; }
Value RefusingKernel::_DBGGETALLTHREADS(const Value&, Value&) { return false; }
Value RefusingKernel::_DBGGETCURRENTTHREAD(const Value&) { return {}; }
Value RefusingKernel::_DBGDISABLETHREAD(const Value&, const Value&) { return false; }
Value RefusingKernel::_DBGENABLETHREAD(const Value&, const Value&) { return false; }
Value RefusingKernel::_DBGSETTHREADFOCUS(const Value&, const Value&) { return false; }
Value RefusingKernel::_DBGREMOVETHREADFOCUS(const Value&, const Value&) { return false; }
Value RefusingKernel::_DBGLISTWINDOWHANDLES() { return Value::array(); }
Value RefusingKernel::_GETWINDOWTEXT(const Value&) { return ""; }

namespace {

// The kernel in use, always behind its guard, and the lock that guards its replacement. The
// default is one process kernel, made when the kernel is first asked for (no process, thread or
// socket before a program is loaded), and given back by setDebugKernel(nullptr), so a session
// loaded on it stays reachable. Never destroyed: a session that outlives main (held in a
// global) may still reach it; a debuggee still loaded at exit ends when its channel closes.
struct KernelHolder {
    // Guards current only; processKernel is not reassigned after construction, so it can be read
    // without the lock.
    std::mutex mutex;
    std::shared_ptr<ProcessKernel> processKernel = std::make_shared<ProcessKernel>();
    // Must stay declared after processKernel, because members are initialised in declaration order
    // and this one wraps that pointer.
    std::shared_ptr<GuardedKernel> current = std::make_shared<GuardedKernel>(processKernel);
};

KernelHolder& kernelHolder() {
    static NoDestructor<KernelHolder> holder;
    return *holder;
}

}  // namespace

// The returned pointer keeps the guard alive even if another thread installs a new kernel during
// the call. Two successive lookups may give different kernels, and an application handle is known
// only to the kernel that issued it.
std::shared_ptr<DebugKernel> debugKernel() {
    KernelHolder& holder = kernelHolder();
    const std::lock_guard<std::mutex> lock(holder.mutex);
    return holder.current;
}

std::shared_ptr<DebugKernel> installedDebugKernel() {
    KernelHolder& holder = kernelHolder();
    const std::lock_guard<std::mutex> lock(holder.mutex);
    return holder.current->installed();
}

void setDebugKernel(std::shared_ptr<DebugKernel> kernel) {
    // A guard handed back (a caller restoring what debugKernel gave it) is not wrapped twice.
    if (const auto guard = std::dynamic_pointer_cast<GuardedKernel>(kernel))
        kernel = guard->installed();
    KernelHolder& holder = kernelHolder();
    // The guard is built before the lock is taken, and it starts with no remembered exception even
    // when it wraps the same kernel again.
    auto next = std::make_shared<GuardedKernel>(kernel ? std::move(kernel) : holder.processKernel);
    const std::lock_guard<std::mutex> lock(holder.mutex);
    // After the swap next holds the old guard. It is declared before the lock, so it is released
    // after the mutex is unlocked; a kernel destroyed by that release can call debugKernel()
    // without deadlocking.
    holder.current.swap(next);
}

}  // namespace orl
