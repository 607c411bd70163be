// ProcessKernel's kernel functions that the agent answers: each one request, the arguments
// as given, and its answer (process_kernel.h, forward).
#include <csignal>
#include <string>

#include "orldapi/kernel/process_kernel.h"
#include "orldapi/kernel/protocol.h"

namespace orl {

// Nearly every method here does nothing but call forward, which holds callMutex_ over the whole
// exchange, sends the arguments in their order, copies by-reference results back and sets
// lastError_. When there is no usable session or no answer, forward calls the same member on
// refusing_, so the member pointer and the name string must denote the same function. Where an
// application handle exists it is passed twice: as a pointer for the session check, and again as
// the first argument of the request. _DBGAPICONFIGURE also keeps a setting on the kernel's side,
// and _DBGEXECUTEMACRO rewrites two failures into text.
Value ProcessKernel::_DBGAPICONFIGURE(const Value& h, const Value& option, const Value& on) {
    // Only option 1 with a logical value is kept; any other option or type goes straight to
    // forward, also when nothing is loaded.
    if (option.isNumber() && option.asNumber() == 1 && on.isLogical()) {
        {
            // The inner block ends the lock before currentSession() is called: stateMutex_ guards
            // session_ too, and a std::mutex must not be locked twice by one thread.
            const std::lock_guard<std::mutex> state(stateMutex_);
            autoFocus_ = on;
        }
        // With nothing loaded (handle 0) the setting waits for the next program's load.
        if (!currentSession() && h.isNumber() && h.asNumber() == 0) {
            // This path skips forward, which otherwise sets the last error, so an older error
            // number has to be cleared here.
            lastError_ = kernel::kErrorNone;
            return true;
        }
    }
    return forward(&DebugKernel::_DBGAPICONFIGURE, "_DBGAPICONFIGURE", &h, h, option, on);
}

Value ProcessKernel::_DBGSETUSERBREAKPOINT(const Value& h, const Value& file, const Value& line) {
    return forward(&DebugKernel::_DBGSETUSERBREAKPOINT, "_DBGSETUSERBREAKPOINT", &h, h, file, line);
}

Value ProcessKernel::_DBGRESETUSERBREAKPOINT(const Value& h, const Value& file, const Value& line) {
    return forward(&DebugKernel::_DBGRESETUSERBREAKPOINT, "_DBGRESETUSERBREAKPOINT", &h, h, file,
                   line);
}

Value ProcessKernel::_DBGDELETEUSERBREAKPOINTS(const Value& h) {
    return forward(&DebugKernel::_DBGDELETEUSERBREAKPOINTS, "_DBGDELETEUSERBREAKPOINTS", &h, h);
}

// The constness of each parameter steers forward: lines is not const, so its value before the call
// is sent and then replaced by element 3 of the answer, while h and file are only sent. Dropping
// or adding a const would shift the positions of everything after it.
Value ProcessKernel::_DBGREADBREAKPOINTS(const Value& h, const Value& file, Value& lines) {
    return forward(&DebugKernel::_DBGREADBREAKPOINTS, "_DBGREADBREAKPOINTS", &h, h, file, lines);
}

Value ProcessKernel::_DBGGETCURRENTFILEANDLINE(const Value& h, Value& file, Value& line) {
    return forward(&DebugKernel::_DBGGETCURRENTFILEANDLINE, "_DBGGETCURRENTFILEANDLINE", &h, h,
                   file, line);
}

Value ProcessKernel::_DBGGETMODULES(const Value& h, Value& modules) {
    return forward(&DebugKernel::_DBGGETMODULES, "_DBGGETMODULES", &h, h, modules);
}

Value ProcessKernel::_DBGGETFILENAMES(const Value& h, Value& files) {
    return forward(&DebugKernel::_DBGGETFILENAMES, "_DBGGETFILENAMES", &h, h, files);
}

Value ProcessKernel::_DBGGETMODULEFILES(const Value& h, const Value& module, Value& files) {
    return forward(&DebugKernel::_DBGGETMODULEFILES, "_DBGGETMODULEFILES", &h, h, module, files);
}

Value ProcessKernel::_DBGGETMODULEPROCEDURES(const Value& h, const Value& fileOrModule,
                                             Value& procedures) {
    return forward(&DebugKernel::_DBGGETMODULEPROCEDURES, "_DBGGETMODULEPROCEDURES", &h, h,
                   fileOrModule, procedures);
}

// a, b and c take elements 3, 4 and 5 of the answer, and the error number is looked for at 6. With
// an answer of only four elements, a and b are filled and c keeps its value.
Value ProcessKernel::_DBGGETCONTEXT(const Value& h, Value& a, Value& b, Value& c) {
    return forward(&DebugKernel::_DBGGETCONTEXT, "_DBGGETCONTEXT", &h, h, a, b, c);
}

Value ProcessKernel::_DBGGETMODULEFILE(const Value& h, const Value& file) {
    return forward(&DebugKernel::_DBGGETMODULEFILE, "_DBGGETMODULEFILE", &h, h, file);
}

Value ProcessKernel::_DBGADDSOURCEPATH(const Value& h, const Value& path) {
    return forward(&DebugKernel::_DBGADDSOURCEPATH, "_DBGADDSOURCEPATH", &h, h, path);
}

Value ProcessKernel::_DBGSEARCHSOURCEFILE(const Value& h, const Value& file) {
    return forward(&DebugKernel::_DBGSEARCHSOURCEFILE, "_DBGSEARCHSOURCEFILE", &h, h, file);
}

Value ProcessKernel::_DBGGETFIRSTPROCEDURELINE(const Value& h, const Value& a, const Value& b) {
    return forward(&DebugKernel::_DBGGETFIRSTPROCEDURELINE, "_DBGGETFIRSTPROCEDURELINE", &h, h, a,
                   b);
}

Value ProcessKernel::_DBGGETPROCEDURELINE(const Value& h, const Value& a, const Value& b) {
    return forward(&DebugKernel::_DBGGETPROCEDURELINE, "_DBGGETPROCEDURELINE", &h, h, a, b);
}

Value ProcessKernel::_DBGSETPROCEDURE(const Value& h, const Value& procedure, const Value& a,
                                      const Value& b) {
    return forward(&DebugKernel::_DBGSETPROCEDURE, "_DBGSETPROCEDURE", &h, h, procedure, a, b);
}

namespace {

// The name of a signal that stops a process.
std::string stopSignalName(int signal) {
    switch (signal) {
        case SIGSTOP:
            return "SIGSTOP";
        case SIGTSTP:
            return "SIGTSTP";
        case SIGTTIN:
            return "SIGTTIN";
        case SIGTTOU:
            return "SIGTTOU";
        case SIGTRAP:
            return "SIGTRAP";
        // 0 is what stopSignal_ holds when the signal was not told; stoppedText then reads "the
        // debuggee is stopped (by a signal)".
        case 0:
            return "by a signal";
        default:
            // A signal without a case keeps its number, so 10 gives "signal 10".
            return "signal " + std::to_string(signal);
    }
}

}  // namespace

std::string ProcessKernel::stoppedText() const {
    return "the debuggee is stopped (" + stopSignalName(stopSignal_) + ")";
}

Value ProcessKernel::_DBGEXECUTEMACRO(const Value& text) {
    // The null handle skips only the handle check: the call still fails with 265 when nothing is
    // loaded and 261 when the debuggee has ended.
    const Value answer = forward(&DebugKernel::_DBGEXECUTEMACRO, "_DBGEXECUTEMACRO", nullptr, text);
    // The kernel's own failures of an evaluation are told in its error text, as the agent
    // tells an evaluation's errors.
    const long long error = lastError_.load();
    // Only the returned text changes; lastError_ stays 278, so a caller can still tell this from
    // an error in the evaluated code.
    if (error == kernel::kErrorDebuggeeStopped) return "oError:description : " + stoppedText();
    if (error == kernel::kErrorNoAnswer) return "oError:description : the debuggee did not answer";
    // Other failures, such as 265 or 261, keep the refusing kernel's answer.
    return answer;
}

Value ProcessKernel::_DBGREADLOCALS(const Value& h, Value& records, Value& count) {
    return forward(&DebugKernel::_DBGREADLOCALS, "_DBGREADLOCALS", &h, h, records, count);
}

Value ProcessKernel::_DBGREADSTATICS(const Value& h, Value& records, Value& count) {
    return forward(&DebugKernel::_DBGREADSTATICS, "_DBGREADSTATICS", &h, h, records, count);
}

// Only by-reference arguments advance the position in the answer, so text is read from element 3
// although selector follows it in the request, and the error number is at 4.
Value ProcessKernel::_DBGREADPRIVATEPUBLIC(const Value& h, Value& text, const Value& selector) {
    return forward(&DebugKernel::_DBGREADPRIVATEPUBLIC, "_DBGREADPRIVATEPUBLIC", &h, h, text,
                   selector);
}

Value ProcessKernel::_DBGGETVARLIST(const Value& h, const Value& name, const Value& storageType) {
    return forward(&DebugKernel::_DBGGETVARLIST, "_DBGGETVARLIST", &h, h, name, storageType);
}

Value ProcessKernel::_DBGREFRESHVARLIST(const Value& h, Value& records, const Value& refreshType) {
    return forward(&DebugKernel::_DBGREFRESHVARLIST, "_DBGREFRESHVARLIST", &h, h, records,
                   refreshType);
}

// objectHandle is not an application handle, so it is sent unchecked as the first argument.
Value ProcessKernel::_DBGGETMEMBER(const Value& objectHandle, const Value& level) {
    return forward(&DebugKernel::_DBGGETMEMBER, "_DBGGETMEMBER", nullptr, objectHandle, level);
}

// With no arguments the request is just the sequence and the name, and the refusing kernel's
// member is called with none either.
Value ProcessKernel::_DBGCONNEWNIL() {
    return forward(&DebugKernel::_DBGCONNEWNIL, "_DBGCONNEWNIL", nullptr);
}

Value ProcessKernel::_DBGCONRELEASE(const Value& containerHandleText) {
    return forward(&DebugKernel::_DBGCONRELEASE, "_DBGCONRELEASE", nullptr, containerHandleText);
}

Value ProcessKernel::_DBGGETELEMENTS(const Value& h, const Value& sysData, const Value& startPos,
                                     const Value& count) {
    return forward(&DebugKernel::_DBGGETELEMENTS, "_DBGGETELEMENTS", &h, h, sysData, startPos,
                   count);
}

Value ProcessKernel::_DBGREADCALLSTACK(const Value& h, Value& text) {
    return forward(&DebugKernel::_DBGREADCALLSTACK, "_DBGREADCALLSTACK", &h, h, text);
}

Value ProcessKernel::_DBGGETINCALLSTACK() {
    return forward(&DebugKernel::_DBGGETINCALLSTACK, "_DBGGETINCALLSTACK", nullptr);
}

Value ProcessKernel::_DBGGETALLTHREADS(const Value& h, Value& records) {
    return forward(&DebugKernel::_DBGGETALLTHREADS, "_DBGGETALLTHREADS", &h, h, records);
}

Value ProcessKernel::_DBGGETCURRENTTHREAD(const Value& h) {
    return forward(&DebugKernel::_DBGGETCURRENTTHREAD, "_DBGGETCURRENTTHREAD", &h, h);
}

Value ProcessKernel::_DBGDISABLETHREAD(const Value& h, const Value& thread) {
    return forward(&DebugKernel::_DBGDISABLETHREAD, "_DBGDISABLETHREAD", &h, h, thread);
}

Value ProcessKernel::_DBGENABLETHREAD(const Value& h, const Value& thread) {
    return forward(&DebugKernel::_DBGENABLETHREAD, "_DBGENABLETHREAD", &h, h, thread);
}

// Nothing is by reference here, so the position stays at 3 and an answer of {sequence, result,
// error} is read in full.
Value ProcessKernel::_DBGSETTHREADFOCUS(const Value& h, const Value& thread) {
    return forward(&DebugKernel::_DBGSETTHREADFOCUS, "_DBGSETTHREADFOCUS", &h, h, thread);
}

Value ProcessKernel::_DBGREMOVETHREADFOCUS(const Value& h, const Value& thread) {
    return forward(&DebugKernel::_DBGREMOVETHREADFOCUS, "_DBGREMOVETHREADFOCUS", &h, h, thread);
}

}  // namespace orl
