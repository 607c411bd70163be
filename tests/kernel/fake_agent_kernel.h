// A process kernel driving the fake agent (tests/kernel/fake_agent), with short waits and
// the debuggee's output caught instead of copied to the test's own.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <memory>
#include <mutex>
#include <string>

#include "orldapi/kernel/process_kernel.h"
#include "value_printer.h"

namespace orl::test {

inline const std::string kFakeAgent = ORLDAPI_TEST_FAKE_AGENT;

// The descriptors this process holds open now.
inline int openDescriptorCount() {
    DIR* directory = ::opendir("/proc/self/fd");
    if (!directory) return -1;
    int count = 0;
    while (const dirent* entry = ::readdir(directory))
        if (entry->d_name[0] != '.') ++count;
    ::closedir(directory);
    return count - 1;  // the directory's own descriptor
}

// True when this process has no child at all, running or ended and not reaped.
inline bool hasNoChild() {
    int status = 0;
    return ::waitpid(-1, &status, WNOHANG) == -1 && errno == ECHILD;
}

class FakeAgentTest : public ::testing::Test {
protected:
    // Waits generous enough for a loaded machine; the tests that wait for nothing to come
    // shorten them (withWaits).
    static ProcessKernel::Options generousWaits() {
        ProcessKernel::Options options;
        options.helloTimeout = std::chrono::milliseconds(5000);
        options.exitGrace = std::chrono::milliseconds(5000);
        return options;
    }

    // A kernel whose output is caught by this fixture.
    std::shared_ptr<ProcessKernel> caughtKernel(ProcessKernel::Options options) {
        auto made = std::make_shared<ProcessKernel>(options);
        made->setOutputCallback([this](int stream, std::string_view bytes) {
            const std::lock_guard<std::mutex> lock(outputMutex);
            (stream == 2 ? error : output).append(bytes);
        });
        return made;
    }

    // Replaces the kernel by one with other waits (and installs it when one was installed).
    void withWaits(std::chrono::milliseconds helloTimeout, std::chrono::milliseconds exitGrace) {
        const bool installed = installedDebugKernel() == kernel;
        kernel = caughtKernel({helloTimeout, exitGrace});
        if (installed) setDebugKernel(kernel);
    }

    // Loads the fake agent in a mode; the handle, 0 when the load failed.
    Value load(const Value& arguments) {
        return kernel->_DBGLOADAPPLICATION(kFakeAgent, arguments, Value(), Value());
    }

    std::string caughtOutput() {
        const std::lock_guard<std::mutex> lock(outputMutex);
        return output;
    }
    std::string caughtError() {
        const std::lock_guard<std::mutex> lock(outputMutex);
        return error;
    }

    // Declared first, so that they outlive the kernel, whose reader thread writes them.
    std::mutex outputMutex;
    std::string output;
    std::string error;
    std::shared_ptr<ProcessKernel> kernel = caughtKernel(generousWaits());
};

}  // namespace orl::test
