// The debug kernel: the engine that starts the debuggee and controls it, as the library calls it.
// One member per kernel function, spelled as the kernel spells them, arguments in its order;
// arguments the kernel fills are passed by reference. The kernel is process-wide.
// A kernel answers and does not throw: every failure is an answer (false, 0, "", an error
// text) and a number _DBGLASTERROR gives. The library still calls it only through a guard
// (debugKernel()) that turns an escaping exception into the function's failure answer.
#pragma once

#include <memory>

#include "orldapi/core/value.h"

namespace orl {

// Error answers of _DBGEXECUTEMACRO start with this marker; the description
// follows at character 22 (after "oError:description : ").
inline constexpr const char* kErrorMarker = "oError:description";
inline constexpr const char* kErrorPrefix = "oError:description : ";

class ORLDAPI_API DebugKernel {
public:
    virtual ~DebugKernel();

    // program
    virtual Value _DBGLOADAPPLICATION(const Value& file, const Value& arguments,
                                      const Value& startupOption, const Value& environment) = 0;
    virtual Value _DBGDELETEAPPLICATION(const Value& h) = 0;
    virtual Value _DBGAPICONFIGURE(const Value& h, const Value& option, const Value& on) = 0;
    virtual Value _DBGHASDEBUGINFO() = 0;
    virtual Value _DBGRUNSTATE(const Value& h) = 0;
    virtual Value _DBGEXITCODE(const Value& h) = 0;
    virtual Value _DBGLASTERROR() = 0;

    // run
    virtual Value _DBGSTEPOVER(const Value& h) = 0;
    virtual Value _DBGREDOSTEPOVER(const Value& h) = 0;
    virtual Value _DBGSTEPBACK(const Value& h) = 0;
    virtual Value _DBGSTEPINTO(const Value& h) = 0;
    virtual Value _DBGGO(const Value& h) = 0;  // returns once the debuggee stopped or ended
    virtual Value _DBGSTOP(const Value& h) = 0;
    virtual Value _DBGKILLDEBUGGEE(const Value& h) = 0;

    // breakpoints
    virtual Value _DBGSETUSERBREAKPOINT(const Value& h, const Value& file, const Value& line) = 0;
    virtual Value _DBGRESETUSERBREAKPOINT(const Value& h, const Value& file, const Value& line) = 0;
    virtual Value _DBGDELETEUSERBREAKPOINTS(const Value& h) = 0;
    virtual Value _DBGREADBREAKPOINTS(const Value& h, const Value& file, Value& lines) = 0;

    // source
    virtual Value _DBGGETCURRENTFILEANDLINE(const Value& h, Value& file, Value& line) = 0;
    virtual Value _DBGGETMODULES(const Value& h, Value& modules) = 0;
    virtual Value _DBGGETFILENAMES(const Value& h, Value& files) = 0;
    virtual Value _DBGGETMODULEFILES(const Value& h, const Value& module, Value& files) = 0;
    virtual Value _DBGGETMODULEPROCEDURES(const Value& h, const Value& fileOrModule,
                                          Value& procedures) = 0;
    virtual Value _DBGGETCONTEXT(const Value& h, Value& a, Value& b, Value& c) = 0;
    virtual Value _DBGGETMODULEFILE(const Value& h, const Value& file) = 0;
    virtual Value _DBGADDSOURCEPATH(const Value& h, const Value& path) = 0;
    virtual Value _DBGSEARCHSOURCEFILE(const Value& h, const Value& file) = 0;
    virtual Value _DBGGETFIRSTPROCEDURELINE(const Value& h, const Value& a, const Value& b) = 0;
    virtual Value _DBGGETPROCEDURELINE(const Value& h, const Value& a, const Value& b) = 0;
    virtual Value _DBGSETPROCEDURE(const Value& h, const Value& procedure, const Value& a,
                                   const Value& b) = 0;

    // evaluation in the stopped debuggee: a typed value text or an error text
    virtual Value _DBGEXECUTEMACRO(const Value& text) = 0;

    // variables
    virtual Value _DBGREADLOCALS(const Value& h, Value& records, Value& count) = 0;
    virtual Value _DBGREADSTATICS(const Value& h, Value& records, Value& count) = 0;
    virtual Value _DBGREADPRIVATEPUBLIC(const Value& h, Value& text, const Value& selector) = 0;
    virtual Value _DBGGETVARLIST(const Value& h, const Value& name, const Value& storageType) = 0;
    // The kernel updates the records of the array in place.
    virtual Value _DBGREFRESHVARLIST(const Value& h, Value& records, const Value& refreshType) = 0;
    virtual Value _DBGGETMEMBER(const Value& objectHandle, const Value& level) = 0;
    virtual Value _DBGCONNEWNIL() = 0;
    virtual Value _DBGCONRELEASE(const Value& containerHandleText) = 0;
    virtual Value _DBGGETELEMENTS(const Value& h, const Value& sysData, const Value& startPos,
                                  const Value& count) = 0;

    // call stack and threads
    virtual Value _DBGREADCALLSTACK(const Value& h, Value& text) = 0;
    virtual Value _DBGGETINCALLSTACK() = 0;
    virtual Value _DBGGETALLTHREADS(const Value& h, Value& records) = 0;
    virtual Value _DBGGETCURRENTTHREAD(const Value& h) = 0;
    virtual Value _DBGDISABLETHREAD(const Value& h, const Value& thread) = 0;
    virtual Value _DBGENABLETHREAD(const Value& h, const Value& thread) = 0;
    virtual Value _DBGSETTHREADFOCUS(const Value& h, const Value& thread) = 0;
    virtual Value _DBGREMOVETHREADFOCUS(const Value& h, const Value& thread) = 0;

    // windows
    virtual Value _DBGLISTWINDOWHANDLES() = 0;
    virtual Value _GETWINDOWTEXT(const Value& windowHandle) = 0;
};

// The kernel until a real one is installed: it refuses everything. Loading
// gives handle 0 and the last error is 259 ("Debug-Application cannot be started").
class ORLDAPI_API RefusingKernel : public DebugKernel {
public:
    Value _DBGLOADAPPLICATION(const Value&, const Value&, const Value&, const Value&) override;
    Value _DBGDELETEAPPLICATION(const Value&) override;
    Value _DBGAPICONFIGURE(const Value&, const Value&, const Value&) override;
    Value _DBGHASDEBUGINFO() override;
    Value _DBGRUNSTATE(const Value&) override;
    Value _DBGEXITCODE(const Value&) override;
    Value _DBGLASTERROR() override;
    Value _DBGSTEPOVER(const Value&) override;
    Value _DBGREDOSTEPOVER(const Value&) override;
    Value _DBGSTEPBACK(const Value&) override;
    Value _DBGSTEPINTO(const Value&) override;
    Value _DBGGO(const Value&) override;
    Value _DBGSTOP(const Value&) override;
    Value _DBGKILLDEBUGGEE(const Value&) override;
    Value _DBGSETUSERBREAKPOINT(const Value&, const Value&, const Value&) override;
    Value _DBGRESETUSERBREAKPOINT(const Value&, const Value&, const Value&) override;
    Value _DBGDELETEUSERBREAKPOINTS(const Value&) override;
    Value _DBGREADBREAKPOINTS(const Value&, const Value&, Value&) override;
    Value _DBGGETCURRENTFILEANDLINE(const Value&, Value&, Value&) override;
    Value _DBGGETMODULES(const Value&, Value&) override;
    Value _DBGGETFILENAMES(const Value&, Value&) override;
    Value _DBGGETMODULEFILES(const Value&, const Value&, Value&) override;
    Value _DBGGETMODULEPROCEDURES(const Value&, const Value&, Value&) override;
    Value _DBGGETCONTEXT(const Value&, Value&, Value&, Value&) override;
    Value _DBGGETMODULEFILE(const Value&, const Value&) override;
    Value _DBGADDSOURCEPATH(const Value&, const Value&) override;
    Value _DBGSEARCHSOURCEFILE(const Value&, const Value&) override;
    Value _DBGGETFIRSTPROCEDURELINE(const Value&, const Value&, const Value&) override;
    Value _DBGGETPROCEDURELINE(const Value&, const Value&, const Value&) override;
    Value _DBGSETPROCEDURE(const Value&, const Value&, const Value&, const Value&) override;
    Value _DBGEXECUTEMACRO(const Value&) override;
    Value _DBGREADLOCALS(const Value&, Value&, Value&) override;
    Value _DBGREADSTATICS(const Value&, Value&, Value&) override;
    Value _DBGREADPRIVATEPUBLIC(const Value&, Value&, const Value&) override;
    Value _DBGGETVARLIST(const Value&, const Value&, const Value&) override;
    Value _DBGREFRESHVARLIST(const Value&, Value&, const Value&) override;
    Value _DBGGETMEMBER(const Value&, const Value&) override;
    Value _DBGCONNEWNIL() override;
    Value _DBGCONRELEASE(const Value&) override;
    Value _DBGGETELEMENTS(const Value&, const Value&, const Value&, const Value&) override;
    Value _DBGREADCALLSTACK(const Value&, Value&) override;
    Value _DBGGETINCALLSTACK() override;
    Value _DBGGETALLTHREADS(const Value&, Value&) override;
    Value _DBGGETCURRENTTHREAD(const Value&) override;
    Value _DBGDISABLETHREAD(const Value&, const Value&) override;
    Value _DBGENABLETHREAD(const Value&, const Value&) override;
    Value _DBGSETTHREADFOCUS(const Value&, const Value&) override;
    Value _DBGREMOVETHREADFOCUS(const Value&, const Value&) override;
    Value _DBGLISTWINDOWHANDLES() override;
    Value _GETWINDOWTEXT(const Value&) override;
};

// The kernel the library calls now, behind the library's guard: an exception a kernel lets
// escape becomes that function's failure answer (the refusing kernel's) and _DBGLASTERROR
// answers 265 ("No connection to debugge") until the next call that returns normally.
ORLDAPI_API std::shared_ptr<DebugKernel> debugKernel();
// The kernel as installed, for a front end that reaches members of its own kernel class.
ORLDAPI_API std::shared_ptr<DebugKernel> installedDebugKernel();
// Installs a kernel (null restores the refusing one).
ORLDAPI_API void setDebugKernel(std::shared_ptr<DebugKernel> kernel);

}  // namespace orl
