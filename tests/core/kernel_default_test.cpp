// The process-wide kernel: the refusing default and installing a test kernel.
#include <gtest/gtest.h>

#include "kernel_fixture.h"

namespace orl {
namespace {

TEST(DefaultKernel, RefusesToLoadAndReportsCannotStart) {
    setDebugKernel(nullptr);
    const auto kernel = debugKernel();
    EXPECT_EQ(kernel->_DBGLOADAPPLICATION("prog.exe", {}, {}, {}), Value(0));
    EXPECT_EQ(kernel->_DBGLASTERROR(), Value(259));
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
