// The guarding decorator around the installed kernel: each member passes the call on and
// answers for a kernel that threw.
#include "orldapi/session/guarded_kernel.h"

#include <utility>

namespace orl {
namespace {

// "No connection to debugge": the kernel could not be talked to.
constexpr int kNoConnection = 265;

}  // namespace

// Routes kernel calls to the installed kernel through call, which gets a pointer to the
// DebugKernel member and the arguments in their given order. Only the last-error query goes its
// own way: it reads lastCallThrew_ first, so that after a throw the caller learns of the lost
// connection and not of some unrelated error the kernel still remembers. Nearly every parameter is
// a Value, so two swapped arguments would still compile; the order here has to match the
// DebugKernel declaration. The installed kernel must not be null, because it is used without a
// test.
GuardedKernel::GuardedKernel(std::shared_ptr<DebugKernel> installed)
    : installed_(std::move(installed)) {}

// Neither path changes lastCallThrew_, so asking for the error does not disturb what is being
// asked about, and a repeated query after a throw gives 265 again. If the query itself throws, the
// answer is also 265, but the flag stays false and the next query asks the installed kernel again.
Value GuardedKernel::_DBGLASTERROR() {
    if (lastCallThrew_) return kNoConnection;
    try {
        return installed_->_DBGLASTERROR();
    } catch (...) {
        return kNoConnection;
    }
}

// Takes its four values in the same order as DebugAPI::load: program, arguments, startup option,
// environment.
Value GuardedKernel::_DBGLOADAPPLICATION(const Value& file, const Value& arguments,
                                         const Value& startupOption, const Value& environment) {
    return call(&DebugKernel::_DBGLOADAPPLICATION, file, arguments, startupOption, environment);
}

Value GuardedKernel::_DBGDELETEAPPLICATION(const Value& h) {
    return call(&DebugKernel::_DBGDELETEAPPLICATION, h);
}

Value GuardedKernel::_DBGAPICONFIGURE(const Value& h, const Value& option, const Value& on) {
    return call(&DebugKernel::_DBGAPICONFIGURE, h, option, on);
}

Value GuardedKernel::_DBGHASDEBUGINFO() { return call(&DebugKernel::_DBGHASDEBUGINFO); }

Value GuardedKernel::_DBGRUNSTATE(const Value& h) { return call(&DebugKernel::_DBGRUNSTATE, h); }

Value GuardedKernel::_DBGEXITCODE(const Value& h) { return call(&DebugKernel::_DBGEXITCODE, h); }

// The run and step members that take just the handle share the signature DebugAPI::runCommand
// expects of its member pointer. An extra parameter on one of them would stop it from fitting
// there.
Value GuardedKernel::_DBGSTEPOVER(const Value& h) { return call(&DebugKernel::_DBGSTEPOVER, h); }

Value GuardedKernel::_DBGREDOSTEPOVER(const Value& h) {
    return call(&DebugKernel::_DBGREDOSTEPOVER, h);
}

Value GuardedKernel::_DBGSTEPBACK(const Value& h) { return call(&DebugKernel::_DBGSTEPBACK, h); }

Value GuardedKernel::_DBGSTEPINTO(const Value& h) { return call(&DebugKernel::_DBGSTEPINTO, h); }

// A go can block while another thread acts on the session, so other members may be entered before
// this one has returned.
Value GuardedKernel::_DBGGO(const Value& h) { return call(&DebugKernel::_DBGGO, h); }

Value GuardedKernel::_DBGSTOP(const Value& h) { return call(&DebugKernel::_DBGSTOP, h); }

// A kill may come from a different thread than the one running the program, so state kept between
// calls can be touched by both.
Value GuardedKernel::_DBGKILLDEBUGGEE(const Value& h) {
    return call(&DebugKernel::_DBGKILLDEBUGGEE, h);
}

// DebugAPI::setBreakpoint marks its record as set only when this answer is true, and as invalid
// otherwise. When toggleBreakpoint enables a disabled record, an answer that is not true leaves
// the record disabled.
Value GuardedKernel::_DBGSETUSERBREAKPOINT(const Value& h, const Value& file, const Value& line) {
    return call(&DebugKernel::_DBGSETUSERBREAKPOINT, h, file, line);
}

// toggleBreakpoint disables a set record only after a true answer here. resetBreakpoint has
// already removed its record by the time it calls, so a failure does not bring the record back.
Value GuardedKernel::_DBGRESETUSERBREAKPOINT(const Value& h, const Value& file, const Value& line) {
    return call(&DebugKernel::_DBGRESETUSERBREAKPOINT, h, file, line);
}

// DebugAPI::resetAllBreakpoints finishes the message files and empties its table before this call,
// so the table stays empty whatever the answer is.
Value GuardedKernel::_DBGDELETEUSERBREAKPOINTS(const Value& h) {
    return call(&DebugKernel::_DBGDELETEUSERBREAKPOINTS, h);
}

// The result arrives in lines, which has to reach the kernel as a reference to the caller's own
// variable. DebugAPI::getLineInfoOfFile ignores the returned answer and relies on that variable
// alone.
Value GuardedKernel::_DBGREADBREAKPOINTS(const Value& h, const Value& file, Value& lines) {
    return call(&DebugKernel::_DBGREADBREAKPOINTS, h, file, lines);
}

// Both file and line are output references. Passing copies on would leave the caller's two
// variables as they were.
Value GuardedKernel::_DBGGETCURRENTFILEANDLINE(const Value& h, Value& file, Value& line) {
    return call(&DebugKernel::_DBGGETCURRENTFILEANDLINE, h, file, line);
}

Value GuardedKernel::_DBGGETMODULES(const Value& h, Value& modules) {
    return call(&DebugKernel::_DBGGETMODULES, h, modules);
}

Value GuardedKernel::_DBGGETFILENAMES(const Value& h, Value& files) {
    return call(&DebugKernel::_DBGGETFILENAMES, h, files);
}

Value GuardedKernel::_DBGGETMODULEFILES(const Value& h, const Value& module, Value& files) {
    return call(&DebugKernel::_DBGGETMODULEFILES, h, module, files);
}

Value GuardedKernel::_DBGGETMODULEPROCEDURES(const Value& h, const Value& fileOrModule,
                                             Value& procedures) {
    return call(&DebugKernel::_DBGGETMODULEPROCEDURES, h, fileOrModule, procedures);
}

Value GuardedKernel::_DBGGETCONTEXT(const Value& h, Value& a, Value& b, Value& c) {
    return call(&DebugKernel::_DBGGETCONTEXT, h, a, b, c);
}

Value GuardedKernel::_DBGGETMODULEFILE(const Value& h, const Value& file) {
    return call(&DebugKernel::_DBGGETMODULEFILE, h, file);
}

Value GuardedKernel::_DBGADDSOURCEPATH(const Value& h, const Value& path) {
    return call(&DebugKernel::_DBGADDSOURCEPATH, h, path);
}

Value GuardedKernel::_DBGSEARCHSOURCEFILE(const Value& h, const Value& file) {
    return call(&DebugKernel::_DBGSEARCHSOURCEFILE, h, file);
}

Value GuardedKernel::_DBGGETFIRSTPROCEDURELINE(const Value& h, const Value& a, const Value& b) {
    return call(&DebugKernel::_DBGGETFIRSTPROCEDURELINE, h, a, b);
}

Value GuardedKernel::_DBGGETPROCEDURELINE(const Value& h, const Value& a, const Value& b) {
    return call(&DebugKernel::_DBGGETPROCEDURELINE, h, a, b);
}

// The procedure comes before a and b, the same order as in DebugAPI::setProcedure.
Value GuardedKernel::_DBGSETPROCEDURE(const Value& h, const Value& procedure, const Value& a,
                                      const Value& b) {
    return call(&DebugKernel::_DBGSETPROCEDURE, h, procedure, a, b);
}

// Takes only the text, no application handle. The breakpoint condition check reads the answer as
// text: one with the error marker, or one not starting with "L", lets the condition hold, so a
// failed evaluation does not silently skip a breakpoint.
Value GuardedKernel::_DBGEXECUTEMACRO(const Value& text) {
    return call(&DebugKernel::_DBGEXECUTEMACRO, text);
}

Value GuardedKernel::_DBGREADLOCALS(const Value& h, Value& records, Value& count) {
    return call(&DebugKernel::_DBGREADLOCALS, h, records, count);
}

Value GuardedKernel::_DBGREADSTATICS(const Value& h, Value& records, Value& count) {
    return call(&DebugKernel::_DBGREADSTATICS, h, records, count);
}

// The writable reference sits in the middle here: text can be changed by the kernel, while the
// selector after it is input only.
Value GuardedKernel::_DBGREADPRIVATEPUBLIC(const Value& h, Value& text, const Value& selector) {
    return call(&DebugKernel::_DBGREADPRIVATEPUBLIC, h, text, selector);
}

Value GuardedKernel::_DBGGETVARLIST(const Value& h, const Value& name, const Value& storageType) {
    return call(&DebugKernel::_DBGGETVARLIST, h, name, storageType);
}

// Here records is writable, so the kernel can update the caller's list in place, in contrast to
// _DBGGETVARLIST, which has only its return value to answer with.
Value GuardedKernel::_DBGREFRESHVARLIST(const Value& h, Value& records, const Value& refreshType) {
    return call(&DebugKernel::_DBGREFRESHVARLIST, h, records, refreshType);
}

Value GuardedKernel::_DBGGETMEMBER(const Value& objectHandle, const Value& level) {
    return call(&DebugKernel::_DBGGETMEMBER, objectHandle, level);
}

Value GuardedKernel::_DBGCONNEWNIL() { return call(&DebugKernel::_DBGCONNEWNIL); }

Value GuardedKernel::_DBGCONRELEASE(const Value& containerHandleText) {
    return call(&DebugKernel::_DBGCONRELEASE, containerHandleText);
}

// Start position and count are both plain Values, so exchanging them would compile and ask for a
// different range.
Value GuardedKernel::_DBGGETELEMENTS(const Value& h, const Value& sysData, const Value& startPos,
                                     const Value& count) {
    return call(&DebugKernel::_DBGGETELEMENTS, h, sysData, startPos, count);
}

// The stack text comes back through the reference, separate from the returned answer.
Value GuardedKernel::_DBGREADCALLSTACK(const Value& h, Value& text) {
    return call(&DebugKernel::_DBGREADCALLSTACK, h, text);
}

Value GuardedKernel::_DBGGETINCALLSTACK() { return call(&DebugKernel::_DBGGETINCALLSTACK); }

Value GuardedKernel::_DBGGETALLTHREADS(const Value& h, Value& records) {
    return call(&DebugKernel::_DBGGETALLTHREADS, h, records);
}

Value GuardedKernel::_DBGGETCURRENTTHREAD(const Value& h) {
    return call(&DebugKernel::_DBGGETCURRENTTHREAD, h);
}

Value GuardedKernel::_DBGDISABLETHREAD(const Value& h, const Value& thread) {
    return call(&DebugKernel::_DBGDISABLETHREAD, h, thread);
}

Value GuardedKernel::_DBGENABLETHREAD(const Value& h, const Value& thread) {
    return call(&DebugKernel::_DBGENABLETHREAD, h, thread);
}

Value GuardedKernel::_DBGSETTHREADFOCUS(const Value& h, const Value& thread) {
    return call(&DebugKernel::_DBGSETTHREADFOCUS, h, thread);
}

Value GuardedKernel::_DBGREMOVETHREADFOCUS(const Value& h, const Value& thread) {
    return call(&DebugKernel::_DBGREMOVETHREADFOCUS, h, thread);
}

Value GuardedKernel::_DBGLISTWINDOWHANDLES() { return call(&DebugKernel::_DBGLISTWINDOWHANDLES); }

// Works on a window handle, not on the application handle most other members take first.
Value GuardedKernel::_GETWINDOWTEXT(const Value& windowHandle) {
    return call(&DebugKernel::_GETWINDOWTEXT, windowHandle);
}

}  // namespace orl
