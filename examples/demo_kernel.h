// DemoKernel: an in-process stand-in for the debug kernel that plays one small Tervix program,
// so the example can show a whole debugging session without a real debuggee process.
//
// The program it plays (customers.prg, the one file of module CUSTOMERS). Its lines run in the
// order 2 3 4 5 6 7 13 8, and only those lines take breakpoints:
//    1  PROCEDURE Main
//    2     LOCAL nCount := 42, dBorn := SToD("19841224")
//    3     LOCAL aItems := {1, "two", .T.}
//    4     LOCAL oCust := Customer():new("Miller", 7)
//    5     ? oCust:cName
//    6     nCount++
//    7     ShowTotal(@nCount)
//    8  RETURN
//   12  PROCEDURE ShowTotal(nTotal)
//   13     ? "Total:", nTotal
// Line 6 adds 1 to nCount; inside ShowTotal, nTotal is nCount. The four locals live under fixed
// handles (0x11, 0x13, 0x14, 0x15), oCust's members cName and nId under 0x21 and 0x22. The
// kernel evaluates only the texts the example sends: a variable's name, "name * number",
// "name > number", the default breakpoint message, Len() of aItems, oCust's debugPrint() and a
// number assigned to a numeric local through its handle; anything else is an error text.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "orldapi/orldapi.h"

namespace demo {

class DemoKernel : public orl::DebugKernel {
public:
    DemoKernel();

    static constexpr const char* kSource = "customers.prg";

    // program
    orl::Value _DBGLOADAPPLICATION(const orl::Value& file, const orl::Value& arguments,
                                   const orl::Value& startupOption,
                                   const orl::Value& environment) override;
    orl::Value _DBGDELETEAPPLICATION(const orl::Value& h) override;
    orl::Value _DBGAPICONFIGURE(const orl::Value& h, const orl::Value& option,
                                const orl::Value& on) override;
    orl::Value _DBGHASDEBUGINFO() override;
    orl::Value _DBGRUNSTATE(const orl::Value& h) override;
    orl::Value _DBGEXITCODE(const orl::Value& h) override;
    orl::Value _DBGLASTERROR() override;

    // run
    orl::Value _DBGSTEPOVER(const orl::Value& h) override;
    orl::Value _DBGREDOSTEPOVER(const orl::Value& h) override;
    orl::Value _DBGSTEPBACK(const orl::Value& h) override;
    orl::Value _DBGSTEPINTO(const orl::Value& h) override;
    orl::Value _DBGGO(const orl::Value& h) override;
    orl::Value _DBGSTOP(const orl::Value& h) override;
    orl::Value _DBGKILLDEBUGGEE(const orl::Value& h) override;

    // breakpoints
    orl::Value _DBGSETUSERBREAKPOINT(const orl::Value& h, const orl::Value& file,
                                     const orl::Value& line) override;
    orl::Value _DBGRESETUSERBREAKPOINT(const orl::Value& h, const orl::Value& file,
                                       const orl::Value& line) override;
    orl::Value _DBGDELETEUSERBREAKPOINTS(const orl::Value& h) override;
    orl::Value _DBGREADBREAKPOINTS(const orl::Value& h, const orl::Value& file,
                                   orl::Value& lines) override;

    // source
    orl::Value _DBGGETCURRENTFILEANDLINE(const orl::Value& h, orl::Value& file,
                                         orl::Value& line) override;
    orl::Value _DBGGETMODULES(const orl::Value& h, orl::Value& modules) override;
    orl::Value _DBGGETFILENAMES(const orl::Value& h, orl::Value& files) override;
    orl::Value _DBGGETMODULEFILES(const orl::Value& h, const orl::Value& module,
                                  orl::Value& files) override;
    orl::Value _DBGGETMODULEPROCEDURES(const orl::Value& h, const orl::Value& fileOrModule,
                                       orl::Value& procedures) override;
    orl::Value _DBGGETCONTEXT(const orl::Value& h, orl::Value& a, orl::Value& b,
                              orl::Value& c) override;
    orl::Value _DBGGETMODULEFILE(const orl::Value& h, const orl::Value& file) override;
    orl::Value _DBGADDSOURCEPATH(const orl::Value& h, const orl::Value& path) override;
    orl::Value _DBGSEARCHSOURCEFILE(const orl::Value& h, const orl::Value& file) override;
    orl::Value _DBGGETFIRSTPROCEDURELINE(const orl::Value& h, const orl::Value& file,
                                         const orl::Value& procedure) override;
    orl::Value _DBGGETPROCEDURELINE(const orl::Value& h, const orl::Value& a,
                                    const orl::Value& b) override;
    orl::Value _DBGSETPROCEDURE(const orl::Value& h, const orl::Value& procedure,
                                const orl::Value& a, const orl::Value& b) override;

    // evaluation
    orl::Value _DBGEXECUTEMACRO(const orl::Value& text) override;

    // variables
    orl::Value _DBGREADLOCALS(const orl::Value& h, orl::Value& records, orl::Value& count) override;
    orl::Value _DBGREADSTATICS(const orl::Value& h, orl::Value& records,
                               orl::Value& count) override;
    orl::Value _DBGREADPRIVATEPUBLIC(const orl::Value& h, orl::Value& text,
                                     const orl::Value& selector) override;
    orl::Value _DBGGETVARLIST(const orl::Value& h, const orl::Value& name,
                              const orl::Value& storageType) override;
    orl::Value _DBGREFRESHVARLIST(const orl::Value& h, orl::Value& records,
                                  const orl::Value& refreshType) override;
    orl::Value _DBGGETMEMBER(const orl::Value& objectHandle, const orl::Value& level) override;
    orl::Value _DBGCONNEWNIL() override;
    orl::Value _DBGCONRELEASE(const orl::Value& containerHandleText) override;
    orl::Value _DBGGETELEMENTS(const orl::Value& h, const orl::Value& sysData,
                               const orl::Value& startPos, const orl::Value& count) override;

    // call stack and threads
    orl::Value _DBGREADCALLSTACK(const orl::Value& h, orl::Value& text) override;
    orl::Value _DBGGETINCALLSTACK() override;
    orl::Value _DBGGETALLTHREADS(const orl::Value& h, orl::Value& records) override;
    orl::Value _DBGGETCURRENTTHREAD(const orl::Value& h) override;
    orl::Value _DBGDISABLETHREAD(const orl::Value& h, const orl::Value& thread) override;
    orl::Value _DBGENABLETHREAD(const orl::Value& h, const orl::Value& thread) override;
    orl::Value _DBGSETTHREADFOCUS(const orl::Value& h, const orl::Value& thread) override;
    orl::Value _DBGREMOVETHREADFOCUS(const orl::Value& h, const orl::Value& thread) override;

    // windows
    orl::Value _DBGLISTWINDOWHANDLES() override;
    orl::Value _GETWINDOWTEXT(const orl::Value& windowHandle) override;

private:
    // One value of the program, held by the kernel under its handle.
    struct Variable {
        std::string name;
        std::string letter;
        std::string valueText;
        long handle;
    };
    // One executable line of the program, in the order the program runs them.
    struct Line {
        std::string procedure;
        long line;
    };

    bool loaded() const { return loaded_; }
    bool atEnd() const { return position_ >= trace_.size(); }
    // Runs the current line and moves to the next one.
    void executeLine();
    Variable* findByName(const std::string& name);
    Variable* findByHandle(long handle);
    std::string typed(const Variable& variable) const;
    std::optional<std::string> evaluate(const std::string& text);
    orl::Value systemData(const Variable& variable) const;

    bool loaded_ = false;
    bool started_ = false;
    std::size_t position_ = 0;
    int exitCode_ = -1;
    long lastError_ = 0;
    std::vector<Line> trace_;
    std::set<long> breakpoints_;
    std::vector<Variable> variables_;
    std::vector<Variable> elements_;  // of aItems
    std::vector<Variable> members_;   // of oCust
    long nextContainer_ = 0x100;
};

}  // namespace demo
