// A kernel in front of another one that writes every call, its arguments (by-reference ones
// as the call left them) and its answer to standard error. The conformance suite puts it in
// front of either kernel when ORL_CONFORMANCE_TRACE is set in the environment, so that a
// difference between the scripted kernel and the real one can be read call by call.
#pragma once

#include <memory>
#include <string>

#include "orldapi/core/value_text.h"
#include "orldapi/session/kernel.h"

namespace orl::test {

// Forwards each call to the wrapped kernel once, logs it and returns the wrapped kernel's answer,
// so the session gets the same answers as without it. The overrides share one shape: the inner
// call is itself an argument of trace(), beside a list of pointers to the call's arguments. C++
// evaluates all arguments before the body of trace() begins, so the body reads by-reference values
// after the inner call has set them. An override added here has to keep that shape, with its
// arguments listed in the order of its signature.
class TracingKernel : public DebugKernel {
public:
    // Shares ownership, so the wrapped kernel lives at least as long as this object. The overrides
    // use the pointer without a test, so it must not be null.
    explicit TracingKernel(std::shared_ptr<DebugKernel> inner) : inner_(std::move(inner)) {}

    // The line is written only once the inner call has returned; if that call throws, trace() is
    // not entered and no line appears.
    Value _DBGLOADAPPLICATION(const Value& a, const Value& b, const Value& c,
                              const Value& d) override {
        return trace("_DBGLOADAPPLICATION", inner_->_DBGLOADAPPLICATION(a, b, c, d),
                     {&a, &b, &c, &d});
    }
    Value _DBGDELETEAPPLICATION(const Value& h) override {
        return trace("_DBGDELETEAPPLICATION", inner_->_DBGDELETEAPPLICATION(h), {&h});
    }
    Value _DBGAPICONFIGURE(const Value& h, const Value& a, const Value& b) override {
        return trace("_DBGAPICONFIGURE", inner_->_DBGAPICONFIGURE(h, a, b), {&h, &a, &b});
    }
    // With no arguments the list is empty, and the line starts with _DBGHASDEBUGINFO() -> before
    // the answer.
    Value _DBGHASDEBUGINFO() override {
        return trace("_DBGHASDEBUGINFO", inner_->_DBGHASDEBUGINFO(), {});
    }
    Value _DBGRUNSTATE(const Value& h) override {
        return trace("_DBGRUNSTATE", inner_->_DBGRUNSTATE(h), {&h});
    }
    Value _DBGEXITCODE(const Value& h) override {
        return trace("_DBGEXITCODE", inner_->_DBGEXITCODE(h), {&h});
    }
    // Tracing adds no kernel calls of its own, so it cannot disturb the error that the session's
    // last call left behind.
    Value _DBGLASTERROR() override { return trace("_DBGLASTERROR", inner_->_DBGLASTERROR(), {}); }
    Value _DBGSTEPOVER(const Value& h) override {
        return trace("_DBGSTEPOVER", inner_->_DBGSTEPOVER(h), {&h});
    }
    Value _DBGREDOSTEPOVER(const Value& h) override {
        return trace("_DBGREDOSTEPOVER", inner_->_DBGREDOSTEPOVER(h), {&h});
    }
    Value _DBGSTEPBACK(const Value& h) override {
        return trace("_DBGSTEPBACK", inner_->_DBGSTEPBACK(h), {&h});
    }
    Value _DBGSTEPINTO(const Value& h) override {
        return trace("_DBGSTEPINTO", inner_->_DBGSTEPINTO(h), {&h});
    }
    // A run gets its line when it returns, not when it starts. Calls that another thread completes
    // in the meantime stand above it, so the trace follows the order of completion.
    Value _DBGGO(const Value& h) override { return trace("_DBGGO", inner_->_DBGGO(h), {&h}); }
    // No lock is taken here, so a call from another thread is passed on even while _DBGGO has not
    // returned.
    Value _DBGSTOP(const Value& h) override { return trace("_DBGSTOP", inner_->_DBGSTOP(h), {&h}); }
    Value _DBGKILLDEBUGGEE(const Value& h) override {
        return trace("_DBGKILLDEBUGGEE", inner_->_DBGKILLDEBUGGEE(h), {&h});
    }
    Value _DBGSETUSERBREAKPOINT(const Value& h, const Value& f, const Value& l) override {
        return trace("_DBGSETUSERBREAKPOINT", inner_->_DBGSETUSERBREAKPOINT(h, f, l), {&h, &f, &l});
    }
    Value _DBGRESETUSERBREAKPOINT(const Value& h, const Value& f, const Value& l) override {
        return trace("_DBGRESETUSERBREAKPOINT", inner_->_DBGRESETUSERBREAKPOINT(h, f, l),
                     {&h, &f, &l});
    }
    Value _DBGDELETEUSERBREAKPOINTS(const Value& h) override {
        return trace("_DBGDELETEUSERBREAKPOINTS", inner_->_DBGDELETEUSERBREAKPOINTS(h), {&h});
    }
    // The trace shows the lines as they are after the call; what the caller passed in is not
    // recorded.
    Value _DBGREADBREAKPOINTS(const Value& h, const Value& f, Value& lines) override {
        return trace("_DBGREADBREAKPOINTS", inner_->_DBGREADBREAKPOINTS(h, f, lines),
                     {&h, &f, &lines});
    }
    // Both f and l are set by the call: if the inner kernel puts the string a.prg into f, the
    // second place in the line reads "a.prg".
    Value _DBGGETCURRENTFILEANDLINE(const Value& h, Value& f, Value& l) override {
        return trace("_DBGGETCURRENTFILEANDLINE", inner_->_DBGGETCURRENTFILEANDLINE(h, f, l),
                     {&h, &f, &l});
    }
    Value _DBGGETMODULES(const Value& h, Value& m) override {
        return trace("_DBGGETMODULES", inner_->_DBGGETMODULES(h, m), {&h, &m});
    }
    Value _DBGGETFILENAMES(const Value& h, Value& f) override {
        return trace("_DBGGETFILENAMES", inner_->_DBGGETFILENAMES(h, f), {&h, &f});
    }
    // Here m goes in and f comes out. The line does not mark the difference; the const in the
    // signature does.
    Value _DBGGETMODULEFILES(const Value& h, const Value& m, Value& f) override {
        return trace("_DBGGETMODULEFILES", inner_->_DBGGETMODULEFILES(h, m, f), {&h, &m, &f});
    }
    Value _DBGGETMODULEPROCEDURES(const Value& h, const Value& m, Value& p) override {
        return trace("_DBGGETMODULEPROCEDURES", inner_->_DBGGETMODULEPROCEDURES(h, m, p),
                     {&h, &m, &p});
    }
    // Three by-reference values follow the handle. They are printed by position without names, so
    // swapping two pointers in the list would mislabel them for the reader.
    Value _DBGGETCONTEXT(const Value& h, Value& a, Value& b, Value& c) override {
        return trace("_DBGGETCONTEXT", inner_->_DBGGETCONTEXT(h, a, b, c), {&h, &a, &b, &c});
    }
    Value _DBGGETMODULEFILE(const Value& h, const Value& f) override {
        return trace("_DBGGETMODULEFILE", inner_->_DBGGETMODULEFILE(h, f), {&h, &f});
    }
    Value _DBGADDSOURCEPATH(const Value& h, const Value& p) override {
        return trace("_DBGADDSOURCEPATH", inner_->_DBGADDSOURCEPATH(h, p), {&h, &p});
    }
    Value _DBGSEARCHSOURCEFILE(const Value& h, const Value& f) override {
        return trace("_DBGSEARCHSOURCEFILE", inner_->_DBGSEARCHSOURCEFILE(h, f), {&h, &f});
    }
    Value _DBGGETFIRSTPROCEDURELINE(const Value& h, const Value& a, const Value& b) override {
        return trace("_DBGGETFIRSTPROCEDURELINE", inner_->_DBGGETFIRSTPROCEDURELINE(h, a, b),
                     {&h, &a, &b});
    }
    Value _DBGGETPROCEDURELINE(const Value& h, const Value& a, const Value& b) override {
        return trace("_DBGGETPROCEDURELINE", inner_->_DBGGETPROCEDURELINE(h, a, b), {&h, &a, &b});
    }
    Value _DBGSETPROCEDURE(const Value& h, const Value& p, const Value& a,
                           const Value& b) override {
        return trace("_DBGSETPROCEDURE", inner_->_DBGSETPROCEDURE(h, p, a, b), {&h, &p, &a, &b});
    }
    // Takes no handle, so the macro text stands first. Quotes inside it are not escaped:
    // GetEnv("X") is printed with its own quotes within the outer pair.
    Value _DBGEXECUTEMACRO(const Value& text) override {
        return trace("_DBGEXECUTEMACRO", inner_->_DBGEXECUTEMACRO(text), {&text});
    }
    Value _DBGREADLOCALS(const Value& h, Value& r, Value& n) override {
        return trace("_DBGREADLOCALS", inner_->_DBGREADLOCALS(h, r, n), {&h, &r, &n});
    }
    Value _DBGREADSTATICS(const Value& h, Value& r, Value& n) override {
        return trace("_DBGREADSTATICS", inner_->_DBGREADSTATICS(h, r, n), {&h, &r, &n});
    }
    // The by-reference value stands in the middle here, between the handle and the input s.
    Value _DBGREADPRIVATEPUBLIC(const Value& h, Value& t, const Value& s) override {
        return trace("_DBGREADPRIVATEPUBLIC", inner_->_DBGREADPRIVATEPUBLIC(h, t, s), {&h, &t, &s});
    }
    Value _DBGGETVARLIST(const Value& h, const Value& n, const Value& s) override {
        return trace("_DBGGETVARLIST", inner_->_DBGGETVARLIST(h, n, s), {&h, &n, &s});
    }
    Value _DBGREFRESHVARLIST(const Value& h, Value& r, const Value& t) override {
        return trace("_DBGREFRESHVARLIST", inner_->_DBGREFRESHVARLIST(h, r, t), {&h, &r, &t});
    }
    Value _DBGGETMEMBER(const Value& o, const Value& l) override {
        return trace("_DBGGETMEMBER", inner_->_DBGGETMEMBER(o, l), {&o, &l});
    }
    Value _DBGCONNEWNIL() override { return trace("_DBGCONNEWNIL", inner_->_DBGCONNEWNIL(), {}); }
    Value _DBGCONRELEASE(const Value& c) override {
        return trace("_DBGCONRELEASE", inner_->_DBGCONRELEASE(c), {&c});
    }
    Value _DBGGETELEMENTS(const Value& h, const Value& d, const Value& s, const Value& n) override {
        return trace("_DBGGETELEMENTS", inner_->_DBGGETELEMENTS(h, d, s, n), {&h, &d, &s, &n});
    }
    Value _DBGREADCALLSTACK(const Value& h, Value& t) override {
        return trace("_DBGREADCALLSTACK", inner_->_DBGREADCALLSTACK(h, t), {&h, &t});
    }
    Value _DBGGETINCALLSTACK() override {
        return trace("_DBGGETINCALLSTACK", inner_->_DBGGETINCALLSTACK(), {});
    }
    Value _DBGGETALLTHREADS(const Value& h, Value& r) override {
        return trace("_DBGGETALLTHREADS", inner_->_DBGGETALLTHREADS(h, r), {&h, &r});
    }
    Value _DBGGETCURRENTTHREAD(const Value& h) override {
        return trace("_DBGGETCURRENTTHREAD", inner_->_DBGGETCURRENTTHREAD(h), {&h});
    }
    Value _DBGDISABLETHREAD(const Value& h, const Value& t) override {
        return trace("_DBGDISABLETHREAD", inner_->_DBGDISABLETHREAD(h, t), {&h, &t});
    }
    Value _DBGENABLETHREAD(const Value& h, const Value& t) override {
        return trace("_DBGENABLETHREAD", inner_->_DBGENABLETHREAD(h, t), {&h, &t});
    }
    Value _DBGSETTHREADFOCUS(const Value& h, const Value& t) override {
        return trace("_DBGSETTHREADFOCUS", inner_->_DBGSETTHREADFOCUS(h, t), {&h, &t});
    }
    Value _DBGREMOVETHREADFOCUS(const Value& h, const Value& t) override {
        return trace("_DBGREMOVETHREADFOCUS", inner_->_DBGREMOVETHREADFOCUS(h, t), {&h, &t});
    }
    Value _DBGLISTWINDOWHANDLES() override {
        return trace("_DBGLISTWINDOWHANDLES", inner_->_DBGLISTWINDOWHANDLES(), {});
    }
    Value _GETWINDOWTEXT(const Value& w) override {
        return trace("_GETWINDOWTEXT", inner_->_GETWINDOWTEXT(w), {&w});
    }

private:
    // Static, because it only reports a call that has already been made. The list holds pointers
    // and not values: the order in which C++ evaluates the arguments is unspecified, so copies
    // might be taken before the inner call had filled its by-reference ones. The pointers are used
    // only during the call and none is kept.
    static Value trace(const char* name, Value answer,
                       std::initializer_list<const Value*> arguments);

    // Whoever else holds this kernel can still call it directly; such calls bypass trace() and
    // leave no line.
    std::shared_ptr<DebugKernel> inner_;
};

}  // namespace orl::test
