// Real Tervix programs (tests/kernel/programs, built with and without -g when the tests are
// built) debugged over a process kernel through the public API, each test in a temporary
// working directory (where the runtime's logs land), the debuggee's output caught.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "fake_agent_kernel.h"
#include "kernel_fixture.h"
#include "orldapi/kernel/process_kernel.h"
#include "orldapi/orldapi.h"
#include "temp_dir.h"
#include "value_printer.h"

namespace orl::test {

inline const std::string kKernelExecutables = KERNEL_EXECUTABLES_DIR;
inline const std::string kKernelPrograms = KERNEL_PROGRAMS_DIR;

// The executable of programs/<name>.tvx, built with `tervix build -g` (or without -g).
inline std::string realProgram(const std::string& name, bool debugInfo = true) {
    return kKernelExecutables + "/" + name + (debugInfo ? "" : "_plain") + ".exe";
}

// The source file of a program, spelled as its debug information spells it.
inline std::string realSource(const std::string& name) {
    return kKernelPrograms + "/" + name + ".tvx";
}

// An environment for a debuggee that dies of a signal: in the sanitizer configuration the
// sanitizers would otherwise catch the signal and exit with a report instead of dying of it.
inline Value signalDeathEnvironment() {
    const char* inherited = std::getenv("ASAN_OPTIONS");
    std::string options = inherited ? std::string(inherited) + ":" : std::string();
    options += "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0";
    return Value::array({"ASAN_OPTIONS=" + options});
}

// Waits until the kernel reports a run in progress, then a little longer, so that the
// program is well inside what it runs.
inline void waitUntilRunning(ProcessKernel& kernel, const Value& handle) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (kernel._DBGRUNSTATE(handle) != Value(2) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

class RealDebuggeeTest : public FakeAgentTest {
protected:
    KernelGuard guard{kernel};
    TempDir directory;
    WorkingDirectoryGuard workingDirectory{directory.path()};
};

}  // namespace orl::test
