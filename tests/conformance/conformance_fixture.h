// One suite over two kernels. Every test of the suite runs twice: against the scripted test
// kernel, set up by the test to play the program's run with canned answers, and against
// orl::ProcessKernel debugging the real program (tests/conformance/programs/<name>.tvx, built
// with `tervix build -g` by tests/CMakeLists.txt). A test states the behaviour through the
// library's public API only, so both kernels must give the same results; where the canned
// answers and the real runtime differ, the real runtime is right.
//
// ORL_CONFORMANCE_TRACE=1 in the environment writes every kernel call to standard error.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "kernel_fixture.h"
#include "orldapi/orldapi.h"
#include "scripted_kernel.h"
#include "temp_dir.h"
#include "value_printer.h"

namespace orl::test {

enum class KernelKind { Scripted, Process };

// The source file of programs/<name>.tvx, spelled as its debug information spells it (an
// absolute path); the scripted kernel's canned answers use the same spelling.
std::string programSource(const std::string& name);

std::string kernelName(const ::testing::TestParamInfo<KernelKind>& info);
// Names the parameter in failure messages ("where GetParam() = process kernel").
void PrintTo(KernelKind kind, std::ostream* out);

inline std::string row(const Value& items) { return valueToText(items); }
inline std::string row(std::initializer_list<Value> texts) {
    return valueToText(Value::array(texts));
}

// One stop of a scripted run: what the scripted kernel answers while the program stands
// there. Applied in order, one per run command (go, a step, goUntil's go).
using ScriptedStop = std::function<void(ScriptedKernel&)>;

class Conformance : public ::testing::TestWithParam<KernelKind> {
protected:
    Conformance();
    ~Conformance() override;

    static std::string source(const std::string& name) { return programSource(name); }
    // The program to load: the executable built from programs/<name>.tvx, or for the
    // scripted kernel an empty file of that name in the test's directory.
    std::string program(const std::string& name);
    // A session with the program loaded, not yet started.
    std::shared_ptr<DebugAPI> loaded(const std::string& name);

    bool scripted() const { return GetParam() == KernelKind::Scripted; }
    // Sets the scripted kernel up (nothing for the process kernel): the program's static
    // answers now, then one stop per run command.
    void script(const ScriptedStop& program, std::vector<ScriptedStop> stops = {});

    // What the debuggee wrote to its standard output and error (the process kernel only).
    std::string output();

    void TearDown() override;

    TempDir directory;
    WorkingDirectoryGuard workingDirectory{directory.path()};

private:
    std::shared_ptr<ScriptedKernel> scripted_;
    std::shared_ptr<ProcessKernel> process_;
    std::unique_ptr<KernelGuard> guard_;
    std::vector<ScriptedStop> stops_;
    std::size_t nextStop_ = 0;
    std::mutex outputMutex_;
    std::string output_;
};

}  // namespace orl::test
