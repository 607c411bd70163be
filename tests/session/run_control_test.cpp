// Run control: run and step commands, goUntil's temporary breakpoint, and stop arriving from
// another thread while go blocks in the kernel.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "kernel_fixture.h"
#include "orldapi/session/breakpoint_record.h"
#include "orldapi/session/debug_api.h"

namespace orl {
namespace {

using ::testing::Return;

// Drives the run commands at three levels: a mock checks arguments and answers, a scripted kernel
// checks the calls goUntil makes, and a blocking kernel checks stop across two threads. The state
// they share is stopRequested, which run and step commands clear and stop sets. The scripted
// kernel's onGo hook runs inside the go call, so it is where the tests look at the state during a
// run.
class RunControlMockTest : public test::MockKernelTest {
protected:
    void SetUp() override { api->handle = 7; }
    std::shared_ptr<DebugAPI> api = DEBUGAPI().New();
};

TEST_F(RunControlMockTest, CommandsPassTheHandleAndTheKernelsAnswer) {
    EXPECT_CALL(*kernel, _DBGSTEPOVER(Value(7))).WillOnce(Return(Value("over")));
    EXPECT_CALL(*kernel, _DBGREDOSTEPOVER(Value(7))).WillOnce(Return(Value("redo")));
    EXPECT_CALL(*kernel, _DBGSTEPBACK(Value(7))).WillOnce(Return(Value("back")));
    EXPECT_CALL(*kernel, _DBGSTEPINTO(Value(7))).WillOnce(Return(Value("into")));
    EXPECT_CALL(*kernel, _DBGGO(Value(7))).WillOnce(Return(Value("go")));
    EXPECT_CALL(*kernel, _DBGKILLDEBUGGEE(Value(7))).WillOnce(Return(Value("killed")));
    EXPECT_CALL(*kernel, _DBGSTOP(Value(7))).WillOnce(Return(Value("stopped")));
    EXPECT_CALL(*kernel, _DBGRUNSTATE(Value(7))).WillOnce(Return(Value(3)));
    EXPECT_CALL(*kernel, _DBGEXITCODE(Value(7))).WillOnce(Return(Value(12)));
    // The last error is asked for without a handle, unlike the calls above.
    EXPECT_CALL(*kernel, _DBGLASTERROR()).WillOnce(Return(Value(263)));

    const struct {
        const char* name;
        Value (DebugAPI::*command)();
        Value answer;
        bool stopRequestedAfter;
    } cases[] = {
        {"stepOver", &DebugAPI::stepOver, "over", false},
        {"redoStepOver", &DebugAPI::redoStepOver, "redo", false},
        {"stepBack", &DebugAPI::stepBack, "back", false},
        {"stepInto", &DebugAPI::stepInto, "into", false},
        {"go", &DebugAPI::go, "go", false},
        {"killDebuggee", &DebugAPI::killDebuggee, "killed", false},
        {"stop", &DebugAPI::stop, "stopped", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The flag starts at the opposite of the expected value, so the check proves that the
        // command wrote it: stepOver goes from true to false, stop from false to true.
        api->stopRequested = !c.stopRequestedAfter;
        EXPECT_EQ(((*api).*c.command)(), c.answer);
        EXPECT_EQ(api->stopRequested.load(), c.stopRequestedAfter);
    }
    EXPECT_EQ(api->isRunning(), Value(3));
    EXPECT_EQ(api->getExitCode(), Value(12));
    EXPECT_EQ(api->getLastError(), Value(263));
}

class RunControlTest : public test::ScriptedKernelTest {
protected:
    void SetUp() override { api->handle = 1; }
    std::shared_ptr<DebugAPI> api = DEBUGAPI().New();
};

// The refused breakpoint is the only kernel call: there is no run, and nothing to take back. An
// earlier stop request must also survive, since no new run has begun.
TEST_F(RunControlTest, GoUntilALineThatTakesNoBreakpointDoesNotRun) {
    kernel->refusedBreakpoints.insert({"main.prg", 99});
    api->stopRequested = true;
    EXPECT_FALSE(api->goUntil("main.prg", 99));
    EXPECT_EQ(kernel->calls, std::vector<std::string>{"_DBGSETUSERBREAKPOINT"});
    EXPECT_TRUE(api->stopRequested);
}

TEST_F(RunControlTest, GoUntilRunsToATemporaryBreakpointThatLeavesUserBreakpointsAsTheyWere) {
    const struct {
        const char* what;
        Value tableState;  // the state of the table's record at the line; NIL for none
        // True only where the user's own breakpoint is set. Resetting the line after the run would
        // then remove that breakpoint, so goUntil must leave it in the kernel.
        bool kernelKeepsTheLine;
    } cases[] = {
        {"no user breakpoint at the line", {}, false},
        {"a set user breakpoint at the line", BP_STATE_SET, true},
        {"a disabled user breakpoint at the line", BP_STATE_DISABLED, false},
        {"a user breakpoint the kernel refused", BP_STATE_INVALID, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        api->resetAllBreakpoints();
        api->setBreakpoint("main.prg", 10);  // another line, never touched
        if (!c.tableState.isNil()) {
            api->setBreakpoint("main.prg", 20);
            api->getBreakpointOfFile("main.prg", 20).set(BP_STATE, c.tableState);
            // The state was written straight into the table's record, which the kernel does not
            // see. Its breakpoint is removed by hand so that both sides agree before the run.
            if (c.tableState != Value(BP_STATE_SET)) kernel->setBreakpoints.erase({"main.prg", 20});
        }
        kernel->calls.clear();
        api->stopRequested = true;
        bool breakpointDuringRun = false;
        // Whether the breakpoint was in place can only be seen during the run, because goUntil may
        // have removed it by the time it returns.
        kernel->onGo = [&] {
            breakpointDuringRun = kernel->setBreakpoints.count({"main.prg", 20}) > 0;
        };

        EXPECT_TRUE(api->goUntil("main.prg", 20));
        std::vector<std::string> expected = {"_DBGSETUSERBREAKPOINT", "_DBGGO"};
        if (!c.kernelKeepsTheLine) expected.push_back("_DBGRESETUSERBREAKPOINT");
        EXPECT_EQ(kernel->calls, expected);
        EXPECT_TRUE(breakpointDuringRun);
        EXPECT_FALSE(api->stopRequested);
        EXPECT_EQ(kernel->setBreakpoints.count({"main.prg", 20}), c.kernelKeepsTheLine ? 1u : 0u);
        EXPECT_EQ(kernel->setBreakpoints.count({"main.prg", 10}), 1u);
        // The table is as it was: the temporary breakpoint never enters it.
        EXPECT_EQ(api->getBreakpointState("main.prg", 20),
                  c.tableState.isNil() ? Value(BP_STATE_INVALID) : c.tableState);
        EXPECT_EQ(api->getBreakpointsOfFile("main.prg").len(), c.tableState.isNil() ? 1u : 2u);
    }
}

// A kernel whose go blocks until stop reaches it, as a real run does.
class BlockingGoKernel : public test::ScriptedKernel {
public:
    Value _DBGSTOP(const Value& h) override {
        // The base call comes first, so the stop is already in the call log when the waiting go is
        // released.
        const Value answer = ScriptedKernel::_DBGSTOP(h);
        {
            const std::lock_guard<std::mutex> lock(mutex);
            stopReached = true;
        }
        changed.notify_all();
        return answer;
    }
    void enterGo() {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            goEntered = true;
        }
        changed.notify_all();
    }
    // The flag is passed by reference and read again under the lock, so it must be a member
    // guarded by this mutex. A flag set before the wait is seen at once, and a lost signal ends in
    // false after ten seconds instead of hanging the test.
    bool waitFor(const bool& flag) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&flag] { return flag; });
    }

    std::mutex mutex;
    std::condition_variable changed;
    bool goEntered = false;
    bool stopReached = false;
};

TEST(RunControl, StopFromAnotherThreadReachesTheKernelWhileGoBlocks) {
    const auto kernel = std::make_shared<BlockingGoKernel>();
    test::KernelGuard guard(kernel);
    const auto api = DEBUGAPI().New();
    api->handle = 1;

    bool stopSeenInsideGo = false;
    kernel->onGo = [&] {
        kernel->enterGo();
        // A failed assertion leaves only this lambda, so go still returns and the thread can be
        // joined.
        ASSERT_TRUE(kernel->waitFor(kernel->stopReached));
        // Read while go is still blocked: stop has to set its request before it calls the kernel,
        // or this could still be false.
        stopSeenInsideGo = api->stopRequested;
    };
    Value stopAnswer;
    // Stop needs its own thread because this one is held inside go. It waits for the run to begin,
    // so the kernel cannot get the stop before the go.
    std::thread front([&] {
        if (kernel->waitFor(kernel->goEntered)) stopAnswer = api->stop();
    });
    api->go();
    // stopAnswer is written without a lock, so it may be read only after the join.
    front.join();

    EXPECT_TRUE(stopSeenInsideGo);
    EXPECT_EQ(stopAnswer, Value(true));
    EXPECT_EQ(kernel->calls, (std::vector<std::string>{"_DBGGO", "_DBGSTOP"}));
    EXPECT_TRUE(api->stopRequested);

    // The next run clears the request again.
    kernel->onGo = nullptr;
    api->go();
    EXPECT_FALSE(api->stopRequested);
}

}  // namespace
}  // namespace orl
