// DebugAPI: run control and run state — running, stepping, stopping and killing the
// debuggee, and how it stands: running, idle, how it ended, and the last kernel error in words.
#include <algorithm>
#include <string>
#include <utility>

#include "orldapi/core/value_text.h"
#include "orldapi/platform/platform.h"
#include "orldapi/session/breakpoint_record.h"
#include "orldapi/session/breakpoint_table.h"
#include "orldapi/session/debug_api.h"
#include "orldapi/session/kernel.h"
#include "orldapi/util/number_conversions.h"
#include "orldapi/util/time_conversions.h"

namespace orl {
namespace {

// String resources of the exit and error messages.
constexpr int kOsSystemError = 256;
constexpr int kNoDebugInformation = 257;
constexpr int kFileCouldNotBeOpened = 262;
constexpr int kAnswerTooLarge = 277;
constexpr int kLastKernelMessage = 279;
constexpr int kProgramTerminated = 500;
constexpr int kByCtrlC = 501;
constexpr int kExitCodeIs = 502;
constexpr int kExitCodeNotAvailable = 503;
constexpr int kException = 504;
constexpr int kAbnormallySee = 505;
constexpr int kNotCompiledWithDebugInfo = 506;
constexpr int kDllVersionConflict = 507;
constexpr int kFirstChannelExplanation = 508;  // of 277, 278, 279 in turn

// The operating system's error number for "no such file".
constexpr long kSystemFileNotFound = 2;

constexpr double kNoExitCode = -1;
constexpr double kCtrlCExitCode = -1073741510;  // hexadecimal C000013A

// Error logs a debuggee that ends abnormally leaves in the current directory; one counts
// as the program's own when it was written less than this many seconds ago.
constexpr const char* kErrorLogSuffix = ".log";
constexpr const char* kErrorLogNames[] = {"ORLERROR.LOG", "ORLFATAL.LOG"};
constexpr double kFreshLogSeconds = 5;

constexpr const char* kIdleQuestions[] = {
    "ThreadObject() == NIL",
    "ThreadObject():active",
    "ThreadObject() == NIL .OR. ThreadObject():active == .F.",
};

std::string resource(int id) { return platform().stringResource(id); }

bool isErrorLogName(const std::string& upperName) {
    for (const char* name : kErrorLogNames)
        if (upperName == name) return true;
    return false;
}

// When a file was last written, as precisely as the host tells it: a log rewritten in the
// same second as the load differs from the one that stood there then only in nanoseconds.
std::string modificationStamp(const DirectoryEntry& entry) {
    return entry.modificationDate.toText() + " " + entry.modificationTime + " " +
           std::to_string(entry.modificationNanoseconds);
}

}  // namespace

void DebugAPI::forgetCallStackNames() {
    const std::lock_guard<std::mutex> lock(callStackNamesMutex_);
    callStackNames_.reset();
}

void DebugAPI::leaveStop() {
    stopRequested = false;
    forgetCallStackNames();
}

Value DebugAPI::runCommand(Value (DebugKernel::*command)(const Value&)) {
    leaveStop();
    return ((*debugKernel()).*command)(handle);
}

Value DebugAPI::stepOver() { return runCommand(&DebugKernel::_DBGSTEPOVER); }

Value DebugAPI::redoStepOver() { return runCommand(&DebugKernel::_DBGREDOSTEPOVER); }

Value DebugAPI::stepBack() { return runCommand(&DebugKernel::_DBGSTEPBACK); }

Value DebugAPI::stepInto() { return runCommand(&DebugKernel::_DBGSTEPINTO); }

Value DebugAPI::go() { return runCommand(&DebugKernel::_DBGGO); }

bool DebugAPI::goUntil(const Value& file, const Value& line) {
    // A temporary kernel breakpoint, outside the session's table, marks the target line.
    const auto kernel = debugKernel();
    if (!kernel->_DBGSETUSERBREAKPOINT(handle, file, line).isTrue()) return false;
    leaveStop();
    kernel->_DBGGO(handle);
    // A user breakpoint the table holds as set at that line is the kernel's already: it stays.
    const Value record = findBreakpointRecord(aBreakpoints, file, line);
    if (record.at(BP_STATE) != Value(BP_STATE_SET))
        kernel->_DBGRESETUSERBREAKPOINT(handle, file, line);
    return true;
}

Value DebugAPI::stop() {
    // May come from another thread while go blocks in the kernel: the flag is atomic and
    // the handle is only read.
    stopRequested = true;
    return debugKernel()->_DBGSTOP(handle);
}

// May come from another thread while go blocks in the kernel, as stop may: leaving the stop
// touches only the atomic flag and the call-stack names under their lock.
Value DebugAPI::killDebuggee() { return runCommand(&DebugKernel::_DBGKILLDEBUGGEE); }

Value DebugAPI::isRunning() { return debugKernel()->_DBGRUNSTATE(handle); }

Value DebugAPI::isIdle() {
    // Only the last question's answer counts; the first two are asked as the kernel
    // expects them before it.
    Value answer;
    for (const char* question : kIdleQuestions) answer = debugKernel()->_DBGEXECUTEMACRO(question);
    const std::string text = answer.asString();
    if (text.find(kErrorMarker) != std::string::npos) return true;
    return text.size() > 1 ? text.substr(1) : std::string();
}

Value DebugAPI::getLastError() { return debugKernel()->_DBGLASTERROR(); }

std::string DebugAPI::getLastMessage() {
    const double code = getLastError().asNumber();
    if (code >= kOsSystemError && code <= kLastKernelMessage)
        return resource(static_cast<int>(code));
    if (code < 0) return resource(kException) + ": 0x" + TRANSFORMBIN(code, "H8*");
    return resource(kOsSystemError) + ": " + numberToText(code);
}

Value DebugAPI::getExitCode() { return debugKernel()->_DBGEXITCODE(handle); }

std::string DebugAPI::getExitMessage() {
    std::string message = resource(kProgramTerminated);
    const Value exitCode = getExitCode();
    // An answer that is no number tells no exit code, like -1.
    const double code = exitCode.isNumber() ? exitCode.asNumber() : kNoExitCode;
    if (code == kCtrlCExitCode) return message + resource(kByCtrlC);
    if (code == kNoExitCode) return message + resource(kExitCodeNotAvailable);
    const std::string errorLog = checkForErrorLog();
    if (!errorLog.empty()) message += resource(kAbnormallySee) + errorLog;
    return message + resource(kExitCodeIs) + numberToText(code);
}

std::string DebugAPI::getExplanation(const Value& errorNumber) {
    const double code = errorNumber.asNumber();
    if (code == kNoDebugInformation) return resource(kNotCompiledWithDebugInfo);
    if (code == kFileCouldNotBeOpened) return platform().systemMessage(kSystemFileNotFound);
    if (code < 0) return resource(kDllVersionConflict);
    if (code >= kAnswerTooLarge && code <= kLastKernelMessage)
        return resource(kFirstChannelExplanation + static_cast<int>(code) - kAnswerTooLarge);
    return platform().systemMessage(errorNumber.asInteger());
}

std::string DebugAPI::getLastErrorStr() {
    const Value code = getLastError();
    std::string text = getLastMessage();
    if (!text.empty()) text += ": " + getExplanation(code);
    return text;
}

void DebugAPI::noteErrorLogsAtLoad() {
    Platform& host = platform();
    errorLogsAtLoad_.clear();
    for (const DirectoryEntry& entry :
         host.listDirectory(host.currentDirectory(), kErrorLogSuffix)) {
        const std::string name = upper(entry.name);
        if (isErrorLogName(name)) errorLogsAtLoad_.emplace_back(name, modificationStamp(entry));
    }
    errorLogsNoted_ = true;
}

std::string DebugAPI::checkForErrorLog() {
    Platform& host = platform();
    const Date today = host.today();
    const std::string now = host.timeOfDay();
    for (const DirectoryEntry& entry :
         host.listDirectory(host.currentDirectory(), kErrorLogSuffix)) {
        const std::string name = upper(entry.name);
        if (!isErrorLogName(name) || TIMEDIFFSEC(entry.modificationDate, entry.modificationTime,
                                                 today, now) >= kFreshLogSeconds)
            continue;
        // A log that stood there as the program was loaded, and has not been written since,
        // is an earlier run's, however young.
        const std::pair<std::string, std::string> stamped{name, modificationStamp(entry)};
        if (errorLogsNoted_ && std::find(errorLogsAtLoad_.begin(), errorLogsAtLoad_.end(),
                                         stamped) != errorLogsAtLoad_.end())
            continue;
        return name;
    }
    return "";
}

}  // namespace orl
