// Tests of the debug agent in the Tervix runtime, end to end: small programs under
// tests/agent/programs, built with `tervix build -g` (tests/CMakeLists.txt), are debugged
// through the library's public API over orl::ProcessKernel, each test in a temporary working
// directory (where ORLERROR.LOG lands).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>

#include "kernel_fixture.h"
#include "orldapi/kernel/process_kernel.h"
#include "orldapi/orldapi.h"
#include "temp_dir.h"
#include "value_printer.h"

namespace orl::test {

inline const std::string kAgentExecutables = AGENT_EXECUTABLES_DIR;
inline const std::string kAgentPrograms = AGENT_PROGRAMS_DIR;

class AgentTest : public ::testing::Test {
protected:
    // The source file of a program, spelled as its debug information spells it.
    static std::string source(const std::string& name) {
        return kAgentPrograms + "/" + name + ".tvx";
    }

    // The executable of programs/<name>.tvx, built with `tervix build -g` (or without -g).
    static std::string build(const std::string& name, bool debugInfo = true) {
        return kAgentExecutables + "/" + name + (debugInfo ? "" : "_plain") + ".exe";
    }

    // A session with the program loaded, stopped at its entry.
    std::shared_ptr<DebugAPI> loaded(const std::string& name, bool debugInfo = true) {
        const std::string exe = build(name, debugInfo);
        auto session = DEBUGAPI().New();
        EXPECT_TRUE(session->load(exe));
        return session;
    }

    // The debuggee's sanitizers (in the sanitizer configuration) report on its standard error,
    // which the kernel hands to this fixture.
    void TearDown() override {
        const std::string text = output();
        EXPECT_EQ(text.find("Sanitizer"), std::string::npos) << text;
        EXPECT_EQ(text.find("runtime error:"), std::string::npos) << text;
    }

    StopReason::Kind stopKind() const { return kernel->lastStopReason().kind; }

    std::string output() {
        const std::lock_guard<std::mutex> lock(outputMutex);
        return caught;
    }

    TempDir directory;
    WorkingDirectoryGuard workingDirectory{directory.path()};
    std::mutex outputMutex;
    std::string caught;
    std::shared_ptr<ProcessKernel> kernel = [this] {
        auto made = std::make_shared<ProcessKernel>();
        made->setOutputCallback([this](int, std::string_view bytes) {
            const std::lock_guard<std::mutex> lock(outputMutex);
            caught.append(bytes);
        });
        return made;
    }();
    KernelGuard guard{kernel};
};

}  // namespace orl::test
