// The process-wide kernel: the process kernel by default, and installing a test kernel.
#include <gtest/gtest.h>

#include "kernel_fixture.h"
#include "orldapi/kernel/process_kernel.h"

namespace orl {
namespace {

TEST(DefaultKernel, IsTheProcessKernelAndNullRestoresTheSameOne) {
    setDebugKernel(nullptr);
    const auto first = std::dynamic_pointer_cast<ProcessKernel>(installedDebugKernel());
    ASSERT_NE(first, nullptr);
    {
        test::KernelGuard guard(std::make_shared<::testing::NiceMock<test::MockKernel>>());
        setDebugKernel(nullptr);
    }
    // A session loaded on the default kernel stays reachable after a test kernel came and went.
    EXPECT_EQ(installedDebugKernel(), first);
}

TEST(DefaultKernel, ALoadOfAMissingProgramGivesNoHandleAndError262) {
    setDebugKernel(nullptr);
    const auto kernel = debugKernel();
    EXPECT_EQ(kernel->_DBGLOADAPPLICATION("no-such-program.exe", {}, {}, {}), Value(0));
    EXPECT_EQ(kernel->_DBGLASTERROR(), Value(262));
    EXPECT_EQ(kernel->_DBGRUNSTATE(1), Value(0));
}

TEST(DefaultKernel, ATestKernelIsUsedWhileInstalled) {
    auto mock = std::make_shared<::testing::NiceMock<test::MockKernel>>();
    {
        test::KernelGuard guard(mock);
        EXPECT_EQ(installedDebugKernel(), mock);
        EXPECT_CALL(*mock, _DBGRUNSTATE(Value(3))).WillOnce(::testing::Return(Value(1)));
        EXPECT_EQ(debugKernel()->_DBGRUNSTATE(3), Value(1));  // through the library's guard
    }
    EXPECT_NE(installedDebugKernel(), mock);
}

TEST(DefaultKernel, AKernelHandedBackIsInstalledOnceNotGuardedTwice) {
    auto mock = std::make_shared<::testing::NiceMock<test::MockKernel>>();
    test::KernelGuard guard(mock);
    const auto previous = debugKernel();
    setDebugKernel(nullptr);
    setDebugKernel(previous);
    EXPECT_EQ(installedDebugKernel(), mock);
}

}  // namespace
}  // namespace orl
