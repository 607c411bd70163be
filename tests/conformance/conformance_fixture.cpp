// The two kernels of the conformance suite and the scripted kernel's run of stops.
#include "conformance_fixture.h"

#include <cstdlib>

#include "tracing_kernel.h"

namespace orl::test {

// The constructor picks one kernel by the test parameter, wraps it for tracing if asked, and
// installs it through a KernelGuard held as long as the fixture. For the scripted kernel, script
// fills stops_ and each run command plays the next one; for the process kernel, a callback gathers
// the debuggee's output, which TearDown searches for sanitizer reports.
std::string kernelName(const ::testing::TestParamInfo<KernelKind>& info) {
    return info.param == KernelKind::Scripted ? "Scripted" : "Process";
}

void PrintTo(KernelKind kind, std::ostream* out) {
    *out << (kind == KernelKind::Scripted ? "scripted kernel" : "process kernel");
}

Conformance::Conformance() {
    std::shared_ptr<DebugKernel> kernel;
    if (scripted()) {
        scripted_ = std::make_shared<ScriptedKernel>();
        scripted_->onRun = [this](const std::string&) {
            // Once the stops are used up, further run commands leave the scripted kernel's answers
            // as they are.
            if (nextStop_ < stops_.size()) stops_[nextStop_++](*scripted_);
        };
        kernel = scripted_;
    } else {
        process_ = std::make_shared<ProcessKernel>();
        process_->setOutputCallback([this](int, std::string_view bytes) {
            // The callback and output() share this lock, so text is not read while it is being
            // appended.
            const std::lock_guard<std::mutex> lock(outputMutex_);
            output_.append(bytes);
        });
        kernel = process_;
    }
    // Any non-empty value turns tracing on, even "0"; an empty one counts as unset.
    if (const char* trace = std::getenv("ORL_CONFORMANCE_TRACE"); trace && *trace)
        kernel = std::make_shared<TracingKernel>(kernel);
    guard_ = std::make_unique<KernelGuard>(kernel);
}

Conformance::~Conformance() = default;

std::string programSource(const std::string& name) {
    return std::string(CONFORMANCE_PROGRAMS_DIR) + "/" + name + ".tvx";
}

std::string Conformance::program(const std::string& name) {
    if (scripted()) return directory.write(name + ".exe", "");
    return std::string(CONFORMANCE_EXECUTABLES_DIR) + "/" + name + ".exe";
}

std::shared_ptr<DebugAPI> Conformance::loaded(const std::string& name) {
    auto session = DEBUGAPI().New();
    EXPECT_TRUE(session->load(program(name))) << name;
    return session;
}

void Conformance::script(const ScriptedStop& program, std::vector<ScriptedStop> stops) {
    if (!scripted_) return;
    if (program) program(*scripted_);
    stops_ = std::move(stops);
    // Starting over at the first stop lets one test script several runs.
    nextStop_ = 0;
}

std::string Conformance::output() {
    const std::lock_guard<std::mutex> lock(outputMutex_);
    return output_;
}

// The debuggee's sanitizers (in the sanitizer configuration) report on its standard error.
void Conformance::TearDown() {
    const std::string text = output();
    EXPECT_EQ(text.find("Sanitizer"), std::string::npos) << text;
    EXPECT_EQ(text.find("runtime error:"), std::string::npos) << text;
}

}  // namespace orl::test
