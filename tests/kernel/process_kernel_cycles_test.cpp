// Many programs loaded and unloaded one after another leave no process and no descriptor.
#include <chrono>

#include "fake_agent_kernel.h"
#include "value_printer.h"

namespace orl::test {
namespace {

TEST_F(FakeAgentTest, AThousandLoadsAndUnloadsLeaveNoChildAndNoDescriptor) {
    // Taken before the first load and compared for equality after the last unload, so even one
    // descriptor lost in a thousand cycles fails the test.
    const int descriptorsBefore = openDescriptorCount();
    const auto started = std::chrono::steady_clock::now();
    for (int cycle = 0; cycle < 1000; ++cycle) {
        const Value handle = load("script");
        ASSERT_NE(handle, Value(0)) << "cycle " << cycle;
        ASSERT_EQ(kernel->_DBGDELETEAPPLICATION(handle), Value(true)) << "cycle " << cycle;
    }
    const auto elapsed = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(openDescriptorCount(), descriptorsBefore);
    EXPECT_TRUE(hasNoChild());
    // The time only goes into the test report; no limit is set on it, so a slow machine cannot
    // fail the test.
    RecordProperty(
        "milliseconds",
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()));
}

}  // namespace
}  // namespace orl::test
