// A debug kernel for the benchmarks that answers every call at once from data prepared
// beforehand, so that what is measured is the library's own cost. It counts its calls.
#pragma once

#include <cstddef>
#include <map>
#include <string>

#include "orldapi/core/value.h"
#include "orldapi/session/kernel.h"

namespace orl::bench {

class NullKernel : public DebugKernel {
public:
    // How _DBGREFRESHVARLIST treats the snapshot it is handed.
    enum class Refresh { Unchanged, AllChanged };

    // --- prepared answers ---
    Value varList = Value::array();  // system-data records handed out by _DBGGETVARLIST
    Refresh refreshMode = Refresh::Unchanged;
    long arrayLength = 0;                     // what "Len(...)" evaluates to; the elements' count
    std::string macroAnswer = "N: 1";         // every other evaluation
    Value localRecords = Value::array();      // record texts for _DBGREADLOCALS
    std::string privateText;                  // record list text for _DBGREADPRIVATEPUBLIC
    std::string callStack;                    // _DBGREADCALLSTACK's text
    Value files = Value::array();             // _DBGGETFILENAMES
    std::map<std::string, Value> procedures;  // file -> procedure names
    Value threads = Value::array();           // thread record texts
    std::string currentFile;
    long currentLine = 0;

    // Every call the library made since the last reset.
    std::size_t calls = 0;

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

private:
    // Counts the call and answers the value.
    Value counted(Value answer) {
        ++calls;
        return answer;
    }

    // Flips between two value texts, so that every "all changed" refresh really changes.
    bool flip_ = false;
};

}  // namespace orl::bench
