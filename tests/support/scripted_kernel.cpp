// The scripted fake kernel's answers.
#include "scripted_kernel.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "orldapi/core/deep_copy.h"
#include "orldapi/core/value_text.h"
#include "orldapi/variables/records.h"
#include "orldapi/variables/system_data.h"

namespace orl::test {
namespace {

// As the process kernel answers: the debuggee cannot step back or redo a step (275, "Invalid
// debug info"), and a killed one ended by CTRL-C.
constexpr double kStepRefused = 275;
// This is the signed 32-bit reading of the exit status. The same bits read unsigned are 3221225786
// (0xC000013A), so comparisons must use the negative form.
constexpr double kKilledExitCode = -1073741510;

// The file text goes in exactly as passed, without knownFile, so a breakpoint set under a short
// name is found again only under that same short name.
std::pair<std::string, long long> lineKey(const Value& file, const Value& line) {
    return {file.asString(), line.asInteger()};
}

// A missing key gives a default Value, which callers tell from a scripted list with isArray().
Value lookup(const std::map<std::string, Value>& table, const Value& key) {
    const auto found = table.find(key.asString());
    return found == table.end() ? Value{} : found->second;
}

}  // namespace

// As the real agent: a breakpoint names one of the program's files, by its full name or by
// the end of it from a folder separator on. A kernel given no files takes every name.
bool ScriptedKernel::hasFile(const Value& file) const {
    // knownFile answers "" when nothing matches, hence the test for emptiness.
    return files.len() == 0 || !knownFile(file).asString().empty();
}

// Compares case-sensitively and takes the first match in the order of files. With
// "c:/app/src/main.prg" listed, "main.prg" matches because its 8 characters end the name and the
// character before them is '/'. "ain.prg" does not, as the character before it is 'm'.
Value ScriptedKernel::knownFile(const Value& file) const {
    const std::string name = file.asString();
    for (std::size_t i = 1; i <= files.len(); ++i) {
        const std::string known = files.at(i).asString();
        if (known == name) return known;
        // The strict size test keeps the index of the preceding character from wrapping below 0.
        // Names of equal length were already settled by the comparison above.
        if (!name.empty() && known.size() > name.size() &&
            known.compare(known.size() - name.size(), name.size(), name) == 0 &&
            known[known.size() - name.size() - 1] == '/')
            return known;
    }
    return std::string();
}

// Each kernel method logs its name before it decides its answer, so refused calls are counted too.
// Nothing here empties the log, not even a new load.
int ScriptedKernel::count(const std::string& function) const {
    return static_cast<int>(std::count(calls.begin(), calls.end(), function));
}

// Builds an answer in the typed form: typed("N", "5") gives "N: 5".
std::string ScriptedKernel::typed(const std::string& letter, const std::string& valueText) {
    return letter + ": " + valueText;
}

// Puts the same prefix on the text as _DBGEXECUTEMACRO does for an unknown name, so scripted
// errors look like the built-in one.
std::string ScriptedKernel::error(const std::string& description) {
    return std::string(kErrorPrefix) + description;
}

// _DBGGETMEMBER looks members up under this key. Filling the map through this helper keeps the
// handle's text form the same on both sides.
std::string ScriptedKernel::memberKey(const Value& handle, const Value& level) {
    return valueToText(handle) + "#" + valueToText(level);
}

// Script slotValues and goneSlots after the load, since entries made earlier are dropped here.
// Breakpoints, position and run state carry over from before.
Value ScriptedKernel::_DBGLOADAPPLICATION(const Value&, const Value&, const Value&, const Value&) {
    calls.push_back("_DBGLOADAPPLICATION");
    // A new debuggee: no variable of the last one is known.
    slotValues.clear();
    goneSlots.clear();
    return loadHandle;
}

// The breakpoints go even when deleteAnswer is scripted to be false.
Value ScriptedKernel::_DBGDELETEAPPLICATION(const Value&) {
    calls.push_back("_DBGDELETEAPPLICATION");
    setBreakpoints.clear();
    return deleteAnswer;
}

Value ScriptedKernel::_DBGAPICONFIGURE(const Value&, const Value&, const Value&) {
    calls.push_back("_DBGAPICONFIGURE");
    return true;
}

Value ScriptedKernel::_DBGHASDEBUGINFO() {
    calls.push_back("_DBGHASDEBUGINFO");
    return hasDebugInfo;
}

Value ScriptedKernel::_DBGRUNSTATE(const Value&) {
    calls.push_back("_DBGRUNSTATE");
    return runState;
}

Value ScriptedKernel::_DBGEXITCODE(const Value&) {
    calls.push_back("_DBGEXITCODE");
    return exitCode;
}

// No method here sets the error back, so the 275 of a refused step stays until the test assigns
// another value.
Value ScriptedKernel::_DBGLASTERROR() {
    calls.push_back("_DBGLASTERROR");
    return lastError;
}

// The call is logged before the hook runs and runAnswer is read after it, so onRun can see this
// step in calls and can still change its answer.
Value ScriptedKernel::_DBGSTEPOVER(const Value&) {
    calls.push_back("_DBGSTEPOVER");
    if (onRun) onRun("_DBGSTEPOVER");
    return runAnswer;
}

// The program does not move, so onRun is not called. The caller learns the reason from
// _DBGLASTERROR.
Value ScriptedKernel::_DBGREDOSTEPOVER(const Value&) {
    calls.push_back("_DBGREDOSTEPOVER");
    lastError = kStepRefused;
    return false;
}

Value ScriptedKernel::_DBGSTEPBACK(const Value&) {
    calls.push_back("_DBGSTEPBACK");
    lastError = kStepRefused;
    return false;
}

Value ScriptedKernel::_DBGSTEPINTO(const Value&) {
    calls.push_back("_DBGSTEPINTO");
    if (onRun) onRun("_DBGSTEPINTO");
    return runAnswer;
}

Value ScriptedKernel::_DBGGO(const Value&) {
    calls.push_back("_DBGGO");
    if (onGo) onGo();
    // Running second, onRun has the last word on any position or state that onGo has set.
    if (onRun) onRun("_DBGGO");
    return runAnswer;
}

// Only logs the request. Run state and position stay as scripted, so a test that expects a halt
// must change them itself.
Value ScriptedKernel::_DBGSTOP(const Value&) {
    calls.push_back("_DBGSTOP");
    return true;
}

// Does not pass through onRun and keeps the set breakpoints. positionKnown stays false even after
// another load, until the test sets it again.
Value ScriptedKernel::_DBGKILLDEBUGGEE(const Value&) {
    calls.push_back("_DBGKILLDEBUGGEE");
    runState = 0;
    exitCode = kKilledExitCode;
    positionKnown = false;
    return true;
}

Value ScriptedKernel::_DBGSETUSERBREAKPOINT(const Value&, const Value& file, const Value& line) {
    calls.push_back("_DBGSETUSERBREAKPOINT");
    // A refused line is left out of setBreakpoints. Setting the same line twice succeeds both
    // times but keeps one entry.
    if (refusedBreakpoints.count(lineKey(file, line)) || !hasFile(file)) return false;
    setBreakpoints.insert(lineKey(file, line));
    return true;
}

Value ScriptedKernel::_DBGRESETUSERBREAKPOINT(const Value&, const Value& file, const Value& line) {
    calls.push_back("_DBGRESETUSERBREAKPOINT");
    // True only when the breakpoint was set, so a second reset of the same line answers false.
    return setBreakpoints.erase(lineKey(file, line)) > 0;
}

Value ScriptedKernel::_DBGDELETEUSERBREAKPOINTS(const Value&) {
    calls.push_back("_DBGDELETEUSERBREAKPOINTS");
    setBreakpoints.clear();
    return true;
}

// The file argument is not consulted: the same lineInfo is given whichever file is asked for.
Value ScriptedKernel::_DBGREADBREAKPOINTS(const Value&, const Value&, Value& lines) {
    calls.push_back("_DBGREADBREAKPOINTS");
    lines = lineInfo;
    return true;
}

Value ScriptedKernel::_DBGGETCURRENTFILEANDLINE(const Value&, Value& file, Value& line) {
    calls.push_back("_DBGGETCURRENTFILEANDLINE");
    // On failure the caller's file and line keep what they held before.
    if (!positionKnown) return false;
    file = currentFile;
    line = currentLine;
    return true;
}

Value ScriptedKernel::_DBGGETMODULES(const Value&, Value& result) {
    calls.push_back("_DBGGETMODULES");
    // A deep copy goes out so that changes the caller makes to its list do not reach the script.
    result = deepCopy(modules);
    return true;
}

Value ScriptedKernel::_DBGGETFILENAMES(const Value&, Value& result) {
    calls.push_back("_DBGGETFILENAMES");
    result = deepCopy(files);
    return true;
}

Value ScriptedKernel::_DBGGETMODULEFILES(const Value&, const Value& module, Value& result) {
    calls.push_back("_DBGGETMODULEFILES");
    const Value found = lookup(moduleFiles, module);
    // A module without an entry is a failure and leaves result alone, while an entry holding an
    // empty array succeeds with no files.
    if (!found.isArray()) return false;
    result = deepCopy(found);
    return true;
}

Value ScriptedKernel::_DBGGETMODULEPROCEDURES(const Value&, const Value& fileOrModule,
                                              Value& result) {
    calls.push_back("_DBGGETMODULEPROCEDURES");
    const Value found = lookup(procedures, fileOrModule);
    if (!found.isArray()) return false;
    result = deepCopy(found);
    return true;
}

// Reads the same context that _DBGSETPROCEDURE rewrites, so after a successful switch this reports
// the chosen frame and procedure.
Value ScriptedKernel::_DBGGETCONTEXT(const Value&, Value& a, Value& b, Value& c) {
    calls.push_back("_DBGGETCONTEXT");
    if (!contextKnown) return false;
    a = context.at(1);
    b = context.at(2);
    c = context.at(3);
    return true;
}

Value ScriptedKernel::_DBGGETMODULEFILE(const Value&, const Value& file) {
    calls.push_back("_DBGGETMODULEFILE");
    // A file without an entry gives a default Value, not an empty string.
    return lookup(moduleOfFile, file);
}

// Folders are kept in the order added, and _DBGSEARCHSOURCEFILE tries them in that order, so the
// earlier folder wins when two hold the file.
Value ScriptedKernel::_DBGADDSOURCEPATH(const Value&, const Value& path) {
    calls.push_back("_DBGADDSOURCEPATH");
    if (!path.isString()) return false;
    sourceFolders.push_back(path.asString());
    return true;
}

Value ScriptedKernel::_DBGSEARCHSOURCEFILE(const Value&, const Value& file) {
    calls.push_back("_DBGSEARCHSOURCEFILE");
    // The program's file of that name in full, else the file in an added folder, else "".
    const Value known = knownFile(file);
    // Something that is not a string cannot be joined to a folder, so it ends here with
    // knownFile's answer.
    if (!known.asString().empty() || !file.isString()) return known;
    for (const std::string& folder : sourceFolders) {
        const std::filesystem::path candidate = std::filesystem::path(folder) / file.asString();
        std::error_code error;
        // The error_code overload reports a missing folder as false instead of throwing, so the
        // loop moves on to the next one. A directory of the wanted name does not count.
        if (std::filesystem::is_regular_file(candidate, error)) return candidate.string();
    }
    return std::string();
}

Value ScriptedKernel::_DBGGETFIRSTPROCEDURELINE(const Value&, const Value& file,
                                                const Value& proc) {
    calls.push_back("_DBGGETFIRSTPROCEDURELINE");
    // Both names must match the scripted pair exactly; a file given by its short end is not
    // resolved here.
    const auto found = firstLines.find({file.asString(), proc.asString()});
    return found == firstLines.end() ? Value(0) : found->second;
}

Value ScriptedKernel::_DBGGETPROCEDURELINE(const Value&, const Value& file, const Value& line) {
    calls.push_back("_DBGGETPROCEDURELINE");
    const auto starts = procedureStarts.find(file.asString());
    if (starts == procedureStarts.end()) return 0;
    auto after = starts->second.upper_bound(line.asInteger());
    if (after == starts->second.begin()) return 0;
    return (--after)->second;
}

Value ScriptedKernel::_DBGSETPROCEDURE(const Value&, const Value& procedure, const Value& frame,
                                       const Value&) {
    calls.push_back("_DBGSETPROCEDURE");
    // With no call stack scripted, the switch is accepted without touching context or calling
    // onSetProcedure.
    if (callStack.empty()) return true;
    // As the agent: the procedure must be the one of that frame of the call stack.
    const std::string entry = valueToText(frame) + ":" + procedure.asString() + " ";
    // The entry must open the text or follow a line break. For frame text "1" and procedure "MAIN"
    // it is "1:MAIN ", so the line break keeps "11:MAIN " from matching and the closing blank
    // keeps out "1:MAIN2 ".
    if (callStack.rfind(entry, 0) != 0 && callStack.find("\n" + entry) == std::string::npos)
        return false;
    // The thread in element 1 is kept. The context changes before the hook runs, so onSetProcedure
    // already sees the new frame.
    context = Value::array({context.at(1), frame, procedure});
    if (onSetProcedure) onSetProcedure(procedure.asString());
    return true;
}

Value ScriptedKernel::_DBGEXECUTEMACRO(const Value& text) {
    calls.push_back("_DBGEXECUTEMACRO");
    const std::string expression = text.asString();
    // Logged before any lookup, so expressions that end in an error appear as well.
    macroLog.push_back(expression);
    if (const auto found = macroAnswers.find(expression); found != macroAnswers.end())
        return found->second;
    // An empty optional passes the expression on to the error below, whereas an empty string
    // counts as an answer.
    if (macroHandler)
        if (auto answer = macroHandler(expression)) return *answer;
    // The runtime's answer for a name it does not know, upper-cased as it names variables.
    std::string name = expression;
    // The unsigned char parameter matters: toupper has undefined behaviour for negative values,
    // which a plain char can hold for non-ASCII text.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // For "nTotal" the description reads "variable does not exist: NTOTAL".
    return error("variable does not exist: " + name);
}

Value ScriptedKernel::_DBGREADLOCALS(const Value&, Value& records, Value& n) {
    calls.push_back("_DBGREADLOCALS");
    // This one switch makes the locals, statics and private/public reads fail together, with their
    // out arguments untouched.
    if (!readsSucceed) return false;
    records = deepCopy(locals);
    n = static_cast<double>(locals.len());
    return true;
}

Value ScriptedKernel::_DBGREADSTATICS(const Value&, Value& records, Value& n) {
    calls.push_back("_DBGREADSTATICS");
    if (!readsSucceed) return false;
    records = deepCopy(statics);
    n = static_cast<double>(statics.len());
    return true;
}

Value ScriptedKernel::_DBGREADPRIVATEPUBLIC(const Value&, Value& text, const Value& selector) {
    calls.push_back("_DBGREADPRIVATEPUBLIC");
    if (!readsSucceed) return false;
    const auto found = privatePublicTexts.find(selector.asInteger());
    // A selector without a script still succeeds, with empty text, so it differs from a failed
    // read.
    text = found == privatePublicTexts.end() ? std::string() : found->second;
    return true;
}

Value ScriptedKernel::_DBGGETVARLIST(const Value&, const Value& name, const Value&) {
    calls.push_back("_DBGGETVARLIST");
    const Value found = lookup(varLists, name);
    // An unknown name gives a default Value rather than an empty array, which lets a caller tell
    // "no list" from "a list with nothing in it".
    return found.isArray() ? deepCopy(found) : Value{};
}

Value ScriptedKernel::_DBGREFRESHVARLIST(const Value& handle, Value& records,
                                         const Value& refreshType) {
    calls.push_back("_DBGREFRESHVARLIST");
    lastRefreshType = refreshType;
    // A handler replaces the whole default behaviour below, including the handle check.
    // lastRefreshType is recorded first, so tests can check it either way.
    if (refreshHandler) return refreshHandler(records, refreshType);
    // As the process kernel: without an application handle nothing is refreshed.
    if (!handle.isNumber()) return 0;
    // A list that follows the procedure, read in another one than the program stands in now,
    // is replaced by the variables of the current procedure (status 2: rebuild).
    if (refreshType.isNumber() && (refreshType.asInteger() & 16384) != 0 && records.len() > 0 &&
        records.at(1).isArray() && records.at(1).at(SD_CONTEXT).isArray() &&
        records.at(1).at(SD_CONTEXT).at(3) != context.at(3)) {
        // Without a "*" entry the list becomes empty, and the status is still 2.
        const Value current = lookup(varLists, "*");
        records = current.isArray() ? deepCopy(current) : Value::array();
        return 2;
    }
    for (std::size_t i = 1; i <= records.len(); ++i) {
        // Nothing writes record back, so the set calls below depend on a copied array Value
        // sharing its elements with the one inside records.
        Value record = records.at(i);
        if (!record.isArray()) continue;
        long long flags = 0;
        const std::string key = slotKey(record.at(SD_HANDLE), record.at(SD_PATH));
        if (goneSlots.count(key)) {
            // Only the refresh that finds the record still valid reports the change. The next one
            // finds it invalid already and gives flags 0.
            if (record.at(SD_VALID).isTrue()) flags |= CHG_VALIDITY;
            record.set(SD_VALID, false);
            record.set(SD_CHANGED, static_cast<double>(flags));
            continue;
        }
        const auto slot = slotValues.find(key);
        if (slot != slotValues.end()) {
            // The comparisons must come before the new values are stored. If "5" becomes "6" and
            // the letter changes too, the flags are 1 | 2 = 3; a second refresh finds both equal
            // and gives 0.
            if (record.at(SD_VALUE_TEXT) != Value(slot->second.first)) flags |= CHG_VALUE;
            if (record.at(SD_TYPE) != Value(slot->second.second)) flags |= CHG_TYPE;
            record.set(SD_VALUE_TEXT, slot->second.first);
            record.set(SD_TYPE, slot->second.second);
        }
        // Written even when no slot is scripted, which clears flags left by an earlier refresh.
        record.set(SD_CHANGED, static_cast<double>(flags));
    }
    return 0;
}

// Without an array path the key is the handle's text alone. Tests should build the keys of
// slotValues and goneSlots with this, as the refresh does.
std::string ScriptedKernel::slotKey(const Value& handle, const Value& path) {
    return valueToText(handle) + (path.isArray() ? valueToText(path) : std::string());
}

Value ScriptedKernel::_DBGGETMEMBER(const Value& objectHandle, const Value& level) {
    calls.push_back("_DBGGETMEMBER");
    const auto found = members.find(memberKey(objectHandle, level));
    return found == members.end() ? std::string() : found->second;
}

Value ScriptedKernel::_DBGCONNEWNIL() {
    calls.push_back("_DBGCONNEWNIL");
    ++containersMade;
    // A fresh handle each time, never one given before (0xF001, 0xF002, ...).
    return HANDLETOSTR(static_cast<double>(0xF000 + containersMade));
}

// The handle is not checked, so releasing one container twice counts twice. Tests compare this
// counter with containersMade.
Value ScriptedKernel::_DBGCONRELEASE(const Value&) {
    calls.push_back("_DBGCONRELEASE");
    ++containersReleased;
    return true;
}

Value ScriptedKernel::_DBGGETELEMENTS(const Value&, const Value& sysData, const Value& start,
                                      const Value& n) {
    calls.push_back("_DBGGETELEMENTS");
    // Without a handler, an object simply has no elements.
    return elementsHandler ? elementsHandler(sysData, start, n) : Value::array();
}

Value ScriptedKernel::_DBGREADCALLSTACK(const Value&, Value& text) {
    calls.push_back("_DBGREADCALLSTACK");
    if (!callStackReadable) return false;
    text = callStack;
    return true;
}

Value ScriptedKernel::_DBGGETINCALLSTACK() {
    calls.push_back("_DBGGETINCALLSTACK");
    return inCallStack;
}

Value ScriptedKernel::_DBGGETALLTHREADS(const Value&, Value& records) {
    calls.push_back("_DBGGETALLTHREADS");
    if (!threadsReadable) return false;
    records = deepCopy(threads);
    return true;
}

Value ScriptedKernel::_DBGGETCURRENTTHREAD(const Value&) {
    calls.push_back("_DBGGETCURRENTTHREAD");
    return currentThread;
}

Value ScriptedKernel::_DBGDISABLETHREAD(const Value&, const Value& thread) {
    calls.push_back("_DBGDISABLETHREAD");
    // The hook plays the effect of a successful operation only. This class leaves threads and
    // currentThread unchanged, so a test that wants the thread shown as disabled must update the
    // records in the hook.
    if (onThreadOperation && threadOperationAnswer.isTrue())
        onThreadOperation("_DBGDISABLETHREAD", thread);
    return threadOperationAnswer;
}

Value ScriptedKernel::_DBGENABLETHREAD(const Value&, const Value& thread) {
    calls.push_back("_DBGENABLETHREAD");
    if (onThreadOperation && threadOperationAnswer.isTrue())
        onThreadOperation("_DBGENABLETHREAD", thread);
    return threadOperationAnswer;
}

// Without a hook that assigns currentThread, _DBGGETCURRENTTHREAD goes on answering the earlier
// thread after this succeeds.
Value ScriptedKernel::_DBGSETTHREADFOCUS(const Value&, const Value& thread) {
    calls.push_back("_DBGSETTHREADFOCUS");
    if (onThreadOperation && threadOperationAnswer.isTrue())
        onThreadOperation("_DBGSETTHREADFOCUS", thread);
    return threadOperationAnswer;
}

Value ScriptedKernel::_DBGREMOVETHREADFOCUS(const Value&, const Value& thread) {
    calls.push_back("_DBGREMOVETHREADFOCUS");
    if (onThreadOperation && threadOperationAnswer.isTrue())
        onThreadOperation("_DBGREMOVETHREADFOCUS", thread);
    return threadOperationAnswer;
}

Value ScriptedKernel::_DBGLISTWINDOWHANDLES() {
    calls.push_back("_DBGLISTWINDOWHANDLES");
    return deepCopy(windowHandles);
}

Value ScriptedKernel::_GETWINDOWTEXT(const Value& windowHandle) {
    calls.push_back("_GETWINDOWTEXT");
    const auto found = windowTitles.find(windowHandle.asInteger());
    // An unscripted window handle reads as a window with an empty title, not as an error.
    return found == windowTitles.end() ? std::string() : found->second;
}

}  // namespace orl::test
