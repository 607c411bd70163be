// A front end's second thread acting on a session while the first one works with it. Run
// under ThreadSanitizer by scripts/test.sh.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "kernel_fixture.h"
#include "orldapi/orldapi.h"

namespace orl::test {
namespace {

// A stopped program whose every read answers at once and the same way, and that takes kills:
// it keeps no state, so all that two threads share is the session.
class StillStoppedKernel : public RefusingKernel {
public:
    Value _DBGREADCALLSTACK(const Value&, Value& text) override {
        text = "MAIN(12)";
        return true;
    }
    Value _DBGKILLDEBUGGEE(const Value&) override { return true; }
};

// A kill from a user-interface thread while the session's own thread resolves the call stack of
// a stop: the names kept for the stop are dropped by one and made by the other, never both at
// once.
TEST(SessionThreads, AKillFromAnotherThreadWhileTheCallStackIsResolved) {
    KernelGuard guard(std::make_shared<StillStoppedKernel>());
    const auto session = DEBUGAPI().New();
    session->handle = 1;
    std::atomic<bool> reading{true};
    std::thread reader([&] {
        while (reading) EXPECT_EQ(session->getCallStack().size(), 1u);
    });
    for (int kill = 0; kill < 2000; ++kill) session->killDebuggee();
    reading = false;
    reader.join();
}

}  // namespace
}  // namespace orl::test
