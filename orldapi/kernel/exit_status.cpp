// Mapping of waitpid statuses to the exit codes of the table in exit_status.h.
#include "orldapi/kernel/exit_status.h"

#include <sys/wait.h>

#include <csignal>

namespace orl::kernel {
namespace {

// One table of fault signals serves both the crash test and the code lookup, so a signal added to
// it changes both answers. A wait status is first told apart as exit or signal, and a signal then
// goes through that lookup.
struct CrashCode {
    int signal;
    std::uint32_t code;
};

constexpr CrashCode kCrashCodes[] = {
    {SIGSEGV, 0xC0000005u}, {SIGBUS, 0xC0000006u}, {SIGILL, 0xC000001Du},  {SIGFPE, 0xC0000094u},
    {SIGABRT, 0xC0000409u}, {SIGSYS, 0xC000001Cu}, {SIGTRAP, 0x80000003u},
};

}  // namespace

bool isCrashSignal(int signal) {
    for (const CrashCode& crash : kCrashCodes)
        if (crash.signal == signal) return true;
    return false;
}

std::int32_t exitCodeOfSignal(int signal) {
    for (const CrashCode& crash : kCrashCodes)
        if (crash.signal == signal) return static_cast<std::int32_t>(crash.code);
    return kExitCodeCtrlC;
}

std::int32_t exitCodeOfWaitStatus(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return exitCodeOfSignal(WTERMSIG(status));
    // Neither an exit nor a fatal signal, such as a stopped child: it counts as ended from
    // outside.
    return kExitCodeCtrlC;
}

}  // namespace orl::kernel
