// A scripted fake kernel for multi-step scenarios: answers by expression text, variable
// records by name, call-stack and thread texts, files and procedures, all settable by the
// test. Every call is logged by function name, so tests can count calls and their pairs.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "orldapi/core/value.h"
#include "orldapi/session/kernel.h"
#include "value_printer.h"

namespace orl::test {

class ScriptedKernel : public DebugKernel {
public:
    // --- scriptable state ---
    Value loadHandle = 1;        // what _DBGLOADAPPLICATION answers
    Value lastError = 0;         // _DBGLASTERROR
    Value exitCode = -1;         // _DBGEXITCODE
    Value runState = 0;          // _DBGRUNSTATE
    Value hasDebugInfo = true;   // _DBGHASDEBUGINFO
    Value deleteAnswer = true;   // _DBGDELETEAPPLICATION
    Value runAnswer = true;      // step and go commands (step back and redo answer false, 275)
    std::function<void()> onGo;  // runs inside _DBGGO (for example to move the position)
    // Runs inside every step and go command that moves the program, with the function's name,
    // after onGo (a scripted run plays its next stop here). A kill ends the program: run
    // state 0, exit code -1073741510, no position.
    std::function<void(const std::string& command)> onRun;

    // Breakpoints: lines the kernel refuses (and every file that is not among files, when
    // files is not empty); the set ones are kept in setBreakpoints.
    std::set<std::pair<std::string, long long>> refusedBreakpoints;
    std::set<std::pair<std::string, long long>> setBreakpoints;
    Value lineInfo = Value::array();  // what _DBGREADBREAKPOINTS fills in

    // Current position.
    Value currentFile = "";
    Value currentLine = 0;
    bool positionKnown = true;

    // Evaluation: exact expression text -> answer; otherwise macroHandler, otherwise the
    // runtime's error text for an unknown name ("variable does not exist: " + the text in
    // upper case).
    std::map<std::string, std::string> macroAnswers;
    std::function<std::optional<std::string>(const std::string&)> macroHandler;
    std::vector<std::string> macroLog;

    // Source navigation.
    Value modules = Value::array();
    Value files = Value::array();
    std::map<std::string, Value> moduleFiles;   // module -> array of files
    std::map<std::string, Value> procedures;    // file or module -> array of names
    std::map<std::string, Value> moduleOfFile;  // file -> module
    // Folders _DBGADDSOURCEPATH added; _DBGSEARCHSOURCEFILE looks there (in the file system)
    // for a name that is none of the program's files.
    std::vector<std::string> sourceFolders;
    std::map<std::pair<std::string, std::string>, Value> firstLines;  // (file, proc) -> line
    // The procedure holding a line, as _DBGGETPROCEDURELINE answers it: file -> first line
    // -> kernel-form name (the last one starting at or before the line; 0 before the first).
    std::map<std::string, std::map<long long, std::string>> procedureStarts;
    // _DBGSETPROCEDURE(h, procedure, frame, ...) is taken when that frame of callStack (or
    // any, while callStack is empty) runs the procedure; the context then names it, and
    // onSetProcedure lets a scripted play show that frame's variables.
    std::function<void(const std::string& procedure)> onSetProcedure;
    // _DBGGETCONTEXT's three values, as the agent gives them: the focus thread's handle, the
    // frame (0 the innermost) and the procedure's name in kernel form.
    Value context = Value::array({1, 0, "MAIN"});
    bool contextKnown = true;

    // Variables.
    Value locals = Value::array();  // record texts
    Value statics = Value::array();
    bool readsSucceed = true;
    std::map<long long, std::string> privatePublicTexts;  // selector -> record list text
    std::map<std::string, Value> varLists;                // name -> array of system data records
    // Updates the snapshot in place and answers the status. Without one the refresh does what
    // the real agent does: every record gets change flags 0, except those whose slot (handle
    // and path, slotKey) is in slotValues with another value text or letter: they take the
    // slot's and get flag 1 for the text, 2 for the letter. The answer is 0. With the
    // auto-load bit (16384) in the refresh type, records read in another procedure than the
    // context's (element 3 of their context, element 10) are replaced by varLists["*"] and the
    // answer is 2, as the agent rebuilds a list that follows the procedure.
    std::function<Value(Value& records, const Value& refreshType)> refreshHandler;
    // The values the program's variables hold now: slotKey -> {value text, letter}.
    std::map<std::string, std::pair<std::string, std::string>> slotValues;
    // Slots whose variables are gone (their frame returned): the default refresh marks their
    // records invalid, with flag 4 when they were valid, and keeps their values.
    std::set<std::string> goneSlots;  // both emptied by every load
    static std::string slotKey(const Value& handle, const Value& path = {});
    Value lastRefreshType;
    std::map<std::string, std::string> members;  // "<handle text or number>#<level>" -> member text
    std::function<Value(const Value& sysData, const Value& start, const Value& count)>
        elementsHandler;
    int containersMade = 0;
    int containersReleased = 0;

    // Call stack and threads.
    std::string callStack;
    bool callStackReadable = true;
    Value inCallStack = false;
    Value threads = Value::array();  // thread record texts
    bool threadsReadable = true;
    Value currentThread = 1;
    Value threadOperationAnswer = true;
    // Runs inside the four thread operations when they answer true, with the function's name
    // and the thread handle (a scripted play changes the records and the focus thread here).
    std::function<void(const std::string& operation, const Value& thread)> onThreadOperation;

    // Windows.
    Value windowHandles = Value::array();
    std::map<long long, std::string> windowTitles;

    // Every call by function name, in order.
    std::vector<std::string> calls;
    int count(const std::string& function) const;
    bool hasFile(const Value& file) const;
    // The program's file that the name names (in full, or its end from a folder separator
    // on); "" when it has none.
    Value knownFile(const Value& file) const;

    static std::string typed(const std::string& letter, const std::string& valueText);
    static std::string error(const std::string& description);
    static std::string memberKey(const Value& handle, const Value& level);

    // --- the kernel ---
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

}  // namespace orl::test
