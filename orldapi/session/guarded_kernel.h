// The one boundary between the library and the installed kernel: every kernel call the
// library makes goes through this decorator, which turns an exception a kernel lets escape
// into that function's failure answer, so no public operation of the library ever throws
// because of its kernel.
#pragma once

#include <atomic>
#include <memory>

#include "orldapi/session/kernel.h"

namespace orl {

// The failure answer of each function is the refusing kernel's answer to it (handle 0,
// false, -1, "", NIL, an empty array, an error text with "No connection to debugge"); after a
// call that threw, _DBGLASTERROR answers 265 until the next call that returns normally.
class GuardedKernel final : public DebugKernel {
public:
    explicit GuardedKernel(std::shared_ptr<DebugKernel> installed);

    // The kernel as installed, for a front end that reaches its own members.
    const std::shared_ptr<DebugKernel>& installed() const { return installed_; }

    Value _DBGLOADAPPLICATION(const Value& file, const Value& arguments, const Value& startupOption,
                              const Value& environment) override;
    Value _DBGDELETEAPPLICATION(const Value& h) override;
    Value _DBGAPICONFIGURE(const Value& h, const Value& option, const Value& on) override;
    Value _DBGHASDEBUGINFO() override;
    Value _DBGRUNSTATE(const Value& h) override;
    Value _DBGEXITCODE(const Value& h) override;
    Value _DBGLASTERROR() override;
    Value _DBGSTEPOVER(const Value& h) override;
    Value _DBGREDOSTEPOVER(const Value& h) override;
    Value _DBGSTEPBACK(const Value& h) override;
    Value _DBGSTEPINTO(const Value& h) override;
    Value _DBGGO(const Value& h) override;
    Value _DBGSTOP(const Value& h) override;
    Value _DBGKILLDEBUGGEE(const Value& h) override;
    Value _DBGSETUSERBREAKPOINT(const Value& h, const Value& file, const Value& line) override;
    Value _DBGRESETUSERBREAKPOINT(const Value& h, const Value& file, const Value& line) override;
    Value _DBGDELETEUSERBREAKPOINTS(const Value& h) override;
    Value _DBGREADBREAKPOINTS(const Value& h, const Value& file, Value& lines) override;
    Value _DBGGETCURRENTFILEANDLINE(const Value& h, Value& file, Value& line) override;
    Value _DBGGETMODULES(const Value& h, Value& modules) override;
    Value _DBGGETFILENAMES(const Value& h, Value& files) override;
    Value _DBGGETMODULEFILES(const Value& h, const Value& module, Value& files) override;
    Value _DBGGETMODULEPROCEDURES(const Value& h, const Value& fileOrModule,
                                  Value& procedures) override;
    Value _DBGGETCONTEXT(const Value& h, Value& a, Value& b, Value& c) override;
    Value _DBGGETMODULEFILE(const Value& h, const Value& file) override;
    Value _DBGADDSOURCEPATH(const Value& h, const Value& path) override;
    Value _DBGSEARCHSOURCEFILE(const Value& h, const Value& file) override;
    Value _DBGGETFIRSTPROCEDURELINE(const Value& h, const Value& a, const Value& b) override;
    Value _DBGGETPROCEDURELINE(const Value& h, const Value& a, const Value& b) override;
    Value _DBGSETPROCEDURE(const Value& h, const Value& procedure, const Value& a,
                           const Value& b) override;
    Value _DBGEXECUTEMACRO(const Value& text) override;
    Value _DBGREADLOCALS(const Value& h, Value& records, Value& count) override;
    Value _DBGREADSTATICS(const Value& h, Value& records, Value& count) override;
    Value _DBGREADPRIVATEPUBLIC(const Value& h, Value& text, const Value& selector) override;
    Value _DBGGETVARLIST(const Value& h, const Value& name, const Value& storageType) override;
    Value _DBGREFRESHVARLIST(const Value& h, Value& records, const Value& refreshType) override;
    Value _DBGGETMEMBER(const Value& objectHandle, const Value& level) override;
    Value _DBGCONNEWNIL() override;
    Value _DBGCONRELEASE(const Value& containerHandleText) override;
    Value _DBGGETELEMENTS(const Value& h, const Value& sysData, const Value& startPos,
                          const Value& count) override;
    Value _DBGREADCALLSTACK(const Value& h, Value& text) override;
    Value _DBGGETINCALLSTACK() override;
    Value _DBGGETALLTHREADS(const Value& h, Value& records) override;
    Value _DBGGETCURRENTTHREAD(const Value& h) override;
    Value _DBGDISABLETHREAD(const Value& h, const Value& thread) override;
    Value _DBGENABLETHREAD(const Value& h, const Value& thread) override;
    Value _DBGSETTHREADFOCUS(const Value& h, const Value& thread) override;
    Value _DBGREMOVETHREADFOCUS(const Value& h, const Value& thread) override;
    Value _DBGLISTWINDOWHANDLES() override;
    Value _GETWINDOWTEXT(const Value& windowHandle) override;

private:
    template <typename... Params, typename... Args>
    Value call(Value (DebugKernel::*member)(Params...), Args&... args) {
        try {
            Value answer = ((*installed_).*member)(args...);
            lastCallThrew_ = false;
            return answer;
        } catch (...) {
            lastCallThrew_ = true;
        }
        return (refusing_.*member)(args...);
    }

    std::shared_ptr<DebugKernel> installed_;
    RefusingKernel refusing_;
    std::atomic<bool> lastCallThrew_{false};
};

}  // namespace orl
