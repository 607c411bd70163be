// The exit code a debuggee's end gives, in the form the library's exit messages read: a
// program's own code when it exited, and for a program ended by a signal the negative
// exception code of a Windows process ended the same way.
//
//   signal                          code          hexadecimal  meaning
//   SIGINT SIGTERM SIGKILL SIGHUP   -1073741510   C000013A     ended by CTRL-C or killed
//   SIGSEGV                         -1073741819   C0000005     access violation
//   SIGBUS                          -1073741818   C0000006     in-page error (a mapped page)
//   SIGILL                          -1073741795   C000001D     illegal instruction
//   SIGFPE                          -1073741676   C0000094     integer division by zero
//   SIGABRT                         -1073740791   C0000409     fail-fast (abort)
//   SIGSYS                          -1073741796   C000001C     invalid system service
//   SIGTRAP                         -2147483645   80000003     breakpoint
//   any other signal                -1073741510   C000013A     ended from outside
#pragma once

#include <cstdint>

namespace orl::kernel {

inline constexpr std::int32_t kExitCodeCtrlC = static_cast<std::int32_t>(0xC000013Au);
inline constexpr std::int32_t kExitCodeAccessViolation = static_cast<std::int32_t>(0xC0000005u);

// The exit code for a status that waitpid reported for an ended process.
std::int32_t exitCodeOfWaitStatus(int status);

// The exit code of a process ended by the signal.
std::int32_t exitCodeOfSignal(int signal);

// True for the signals of a crash (a fault of the program itself), as against a program that
// was told to end (SIGINT, SIGTERM, SIGKILL and the other signals that only end a process).
bool isCrashSignal(int signal);

}  // namespace orl::kernel
