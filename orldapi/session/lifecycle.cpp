// DebugAPI: creating a session, loading and unloading a program under the kernel, and the
// session-wide services (automatic focus, debug information, debug mode, other processes).
#include <optional>
#include <set>
#include <string>

#include "orldapi/core/value_text.h"
#include "orldapi/platform/platform.h"
#include "orldapi/session/breakpoint_record.h"
#include "orldapi/session/breakpoint_table.h"
#include "orldapi/session/debug_api.h"
#include "orldapi/session/kernel.h"
#include "orldapi/session/message_files.h"

namespace orl {
namespace {

// The module whose presence in the host means the front end switches focus itself.
constexpr const char* kFocusOwningHost = "VisualTervix.Exe";
constexpr const char* kDebugModeSwitch = "IsDebug(53086035)";
constexpr int kConfigureAutoFocus = 1;

// Hosts whose loader finds programs itself; elsewhere the library searches PATH.
bool loaderSearchesPath(const std::string& operatingSystem) {
    return operatingSystem.find("NT") != std::string::npos ||
           operatingSystem.find("OS/2") != std::string::npos;
}

// Tries one PATH entry: the directory joined with the name, or the bare name for an
// empty entry.
std::optional<std::string> tryPathEntry(const std::string& directory, const std::string& name) {
    Platform& host = platform();
    const std::string candidate =
        directory.empty() ? name : directory + host.conventions().directorySeparator + name;
    if (host.fileExists(candidate)) return candidate;
    return std::nullopt;
}

// The first PATH entry that holds the name, in PATH order. Every entry before a
// separator is tried (an empty one as the bare name); what follows the last separator
// is tried only when it is not empty.
std::optional<std::string> searchPath(const std::string& name) {
    Platform& host = platform();
    const std::string path = host.environmentVariable("PATH").value_or("");
    const char separator = host.conventions().pathListSeparator;
    std::size_t start = 0;
    for (std::size_t end; (end = path.find(separator, start)) != std::string::npos;
         start = end + 1) {
        if (auto found = tryPathEntry(path.substr(start, end - start), name)) return found;
    }
    const std::string remainder = path.substr(start);
    if (!remainder.empty()) return tryPathEntry(remainder, name);
    return std::nullopt;
}

// The file the kernel is asked to start: ".exe" added when missing, then looked up on
// PATH where the host's loader would not do so itself. None when it cannot be found.
std::optional<std::string> programFile(std::string name) {
    if (upper(name).find(".EXE") == std::string::npos) name += ".exe";
    Platform& host = platform();
    if (loaderSearchesPath(host.operatingSystemName()) || host.fileExists(name) ||
        host.conventions().containsDirectory(name))
        return name;
    return searchPath(name);
}

}  // namespace

void DebugAPI::init() {
    handle = 0;
    stopRequested = false;
    aBreakpoints = Value::array();
    if (platform().hasModuleLoaded(kFocusOwningHost)) setAutoFocus(false);
}

Value DebugAPI::reset() {
    if (programLoaded(handle)) unload();
    // Files still open here (the front end may have cleared the handle itself, so unload
    // was never reached) would stay open for good once the table is dropped.
    finishMessageFiles(aBreakpoints, *messageFiles_);
    aBreakpoints = Value::array();
    return {};
}

std::shared_ptr<DebugAPI> DebugAPI::setAutoFocus(const Value& on) {
    debugKernel()->_DBGAPICONFIGURE(handle, kConfigureAutoFocus, on);
    return weak_from_this().lock();
}

bool DebugAPI::load(const Value& exe, const Value& arguments, const Value& debugInit,
                    const Value& environment) {
    if (!exe.isString()) return false;
    const std::optional<std::string> name = programFile(exe.asString());
    if (!name) return false;

    this->arguments = arguments;
    this->debugInit = debugInit;
    this->environment = environment;

    // A program still loaded is released first, as reset does: its handle would otherwise be
    // lost and its debuggee left running. A name that cannot be loaded leaves it as it is.
    if (programLoaded(handle)) unload();
    // Another program: the names read in an earlier one's stop do not hold for it.
    forgetCallStackNames();
    // An error log that stands there now is not this program's, unless the program writes it.
    noteErrorLogsAtLoad();
    const Value answer =
        debugKernel()->_DBGLOADAPPLICATION(*name, arguments, debugInit, environment);
    // Anything but a handle number counts as the kernel's 0.
    handle = programLoaded(answer) ? answer : Value(0);
    if (!programLoaded(handle)) return false;

    // Hand the table to the kernel; disabled breakpoints stay out of it.
    forEachBreakpointRecord(aBreakpoints, [this](const Value& file, Value& record) {
        if (record.at(BP_STATE) == Value(BP_STATE_DISABLED)) return;
        const Value accepted =
            debugKernel()->_DBGSETUSERBREAKPOINT(handle, file, record.at(BP_LINE));
        record.set(BP_STATE, accepted.isTrue() ? BP_STATE_SET : BP_STATE_INVALID);
    });
    return true;
}

std::shared_ptr<DebugAPI> DebugAPI::setIsDebugTrue() {
    debugKernel()->_DBGEXECUTEMACRO(kDebugModeSwitch);
    return weak_from_this().lock();
}

Value DebugAPI::exeHasDebugInfo() { return debugKernel()->_DBGHASDEBUGINFO(); }

Value DebugAPI::unload() {
    const Value answer = debugKernel()->_DBGDELETEAPPLICATION(handle);
    handle = 0;
    leaveStop();
    if (aBreakpoints.len() == 0) return answer;

    // The breakpoints stay, ready for the next load; their counts and files start afresh.
    forEachBreakpointRecord(aBreakpoints,
                            [](const Value&, Value& record) { record.set(BP_HIT_COUNT, 0); });
    finishMessageFiles(aBreakpoints, *messageFiles_);
    return answer;
}

Value DebugAPI::getActiveProcesses() {
    Platform& host = platform();
    const long ownProcess = host.currentProcessId();
    const Value windows = debugKernel()->_DBGLISTWINDOWHANDLES();

    Value processes = Value::array();
    std::set<long> listed;
    for (std::size_t i = 1; i <= windows.len(); ++i) {
        const Value window = windows.at(i);
        const long process = host.windowProcessId(window);
        if (process == 0 || process == ownProcess || !listed.insert(process).second) continue;
        processes.append(Value::array({window, process, debugKernel()->_GETWINDOWTEXT(window)}));
    }
    return processes;
}

}  // namespace orl
