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
        EXPECT_EQ(debugKernel(), mock);
    }
    EXPECT_NE(debugKernel(), mock);
}

}  // namespace
}  // namespace orl
