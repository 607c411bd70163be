// Test fixtures that install a test kernel (and, where needed, a test platform) for the
// duration of one test and put the defaults back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "mock_kernel.h"
#include "orldapi/platform/platform.h"
#include "scripted_kernel.h"

namespace orl::test {

// Installs a kernel for the lifetime of the guard.
class KernelGuard {
public:
    explicit KernelGuard(std::shared_ptr<DebugKernel> kernel) { setDebugKernel(std::move(kernel)); }
    ~KernelGuard() { setDebugKernel(nullptr); }
    KernelGuard(const KernelGuard&) = delete;
    KernelGuard& operator=(const KernelGuard&) = delete;
};

// Installs a platform for the lifetime of the guard.
class PlatformGuard {
public:
    explicit PlatformGuard(std::shared_ptr<Platform> replacement) {
        setPlatform(std::move(replacement));
    }
    ~PlatformGuard() { setPlatform(nullptr); }
    PlatformGuard(const PlatformGuard&) = delete;
    PlatformGuard& operator=(const PlatformGuard&) = delete;
};

class ScriptedKernelTest : public ::testing::Test {
protected:
    std::shared_ptr<ScriptedKernel> kernel = std::make_shared<ScriptedKernel>();
    KernelGuard guard{kernel};
};

class MockKernelTest : public ::testing::Test {
protected:
    std::shared_ptr<::testing::NiceMock<MockKernel>> kernel =
        std::make_shared<::testing::NiceMock<MockKernel>>();
    KernelGuard guard{kernel};
};

}  // namespace orl::test
