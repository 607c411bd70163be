// What a real debuggee's answers bring with them and what stops them: the output the program
// wrote before an answer is delivered before the call returns; an answer too large for the
// channel is refused with an error and the channel goes on; a debuggee stopped by a signal
// fails the waiting call at once instead of hanging it, and goes on after SIGCONT.
#include <signal.h>

#include <atomic>

#include "orldapi/core/value_text.h"
#include "real_debuggee.h"

namespace orl::test {
namespace {

constexpr int kPrintLine = 9;  // ? "line", i in programs/output.tvx

std::size_t occurrences(const std::string& text, const std::string& piece) {
    std::size_t count = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos;
         at = text.find(piece, at + piece.size()))
        ++count;
    return count;
}

class RealDebuggeeAnswers : public RealDebuggeeTest {
protected:
    // The output program stopped at its print line, its big array filled.
    std::shared_ptr<DebugAPI> atThePrintLine() {
        auto session = DEBUGAPI().New();
        EXPECT_TRUE(session->load(realProgram("output")));
        EXPECT_EQ(session->setBreakpoint(realSource("output"), kPrintLine), Value(true));
        EXPECT_EQ(session->go(), Value(true));
        EXPECT_EQ(session->getCurrentLine(), Value(kPrintLine));
        return session;
    }
};

TEST_F(RealDebuggeeAnswers, AnEvaluationsOutputIsDeliveredBeforeItReturns) {
    const auto session = atThePrintLine();
    for (int round = 1; round <= 200; ++round) {
        SCOPED_TRACE(round);
        const std::string said = "said " + std::to_string(round) + "\n";
        ASSERT_EQ(kernel->_DBGEXECUTEMACRO("Say(" + std::to_string(round) + ")"),
                  Value("N: " + std::to_string(round)));
        ASSERT_NE(caughtOutput().find(said), std::string::npos) << caughtOutput();
    }
    EXPECT_EQ(session->unload(), Value(true));
}

TEST_F(RealDebuggeeAnswers, AStepsOutputIsDeliveredBeforeItReturns) {
    const auto session = atThePrintLine();
    std::size_t printed = 0;
    for (int step = 0; step < 400; ++step) {
        SCOPED_TRACE(step);
        const bool overThePrint = session->getCurrentLine() == Value(kPrintLine);
        ASSERT_EQ(session->stepOver(), Value(true));
        if (overThePrint) ++printed;
        ASSERT_EQ(occurrences(caughtOutput(), "line "), printed) << caughtOutput();
    }
    EXPECT_GT(printed, 150u);
    EXPECT_EQ(session->unload(), Value(true));
}

struct TooLarge {
    const char* name;
    bool evaluation;  // an evaluation of a text over the limit, else the elements of aBig
};

class AnswerOverTheFrameLimit : public RealDebuggeeAnswers,
                                public ::testing::WithParamInterface<TooLarge> {};

TEST_P(AnswerOverTheFrameLimit, IsRefusedWithAnErrorAndTheChannelGoesOn) {
    const auto session = atThePrintLine();
    const auto started = std::chrono::steady_clock::now();
    if (GetParam().evaluation) {
        EXPECT_EQ(kernel->_DBGEXECUTEMACRO("Replicate(\"x\", 70000000)"),
                  Value("oError:description : the answer is too large (over 64 MiB)"));
    } else {
        const Value records = kernel->_DBGGETVARLIST(session->handle, "aBig", Value());
        ASSERT_TRUE(records.isArray()) << valueToText(records);
        ASSERT_EQ(records.len(), 1u);
        const Value elements = kernel->_DBGGETELEMENTS(session->handle, records.at(1), 1, -1);
        EXPECT_TRUE(elements.isArray() && elements.len() == 0) << valueToText(elements);
        EXPECT_EQ(session->getLastErrorStr(),
                  "The answer is too large (over 64 MiB): the debugger's channel carries at most "
                  "64 MiB per message");
    }
    EXPECT_EQ(kernel->_DBGLASTERROR(), Value(277));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    // The next request is answered as ever.
    EXPECT_EQ(kernel->_DBGEXECUTEMACRO("Len(Replicate(\"x\", 7))"), Value("N: 7"));
    EXPECT_EQ(kernel->_DBGLASTERROR(), Value(0));
    EXPECT_EQ(session->getCurrentLine(), Value(kPrintLine));
    EXPECT_EQ(session->unload(), Value(true));
}

INSTANTIATE_TEST_SUITE_P(Answers, AnswerOverTheFrameLimit,
                         ::testing::Values(TooLarge{"evaluation", true},
                                           TooLarge{"array_elements", false}),
                         [](const ::testing::TestParamInfo<TooLarge>& info) {
                             return std::string(info.param.name);
                         });

// How long a call took.
template <typename Call>
std::chrono::steady_clock::duration timed(Call call) {
    const auto started = std::chrono::steady_clock::now();
    call();
    return std::chrono::steady_clock::now() - started;
}

TEST_F(RealDebuggeeAnswers, ADebuggeeStoppedBySignalFailsEveryCallAtOnceAndGoesOnAfterSigcont) {
    const auto session = atThePrintLine();
    const auto pid = static_cast<pid_t>(kernel->debuggeeProcessId());
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    Value answer;
    EXPECT_LT(timed([&] { answer = kernel->_DBGEXECUTEMACRO("i"); }), std::chrono::seconds(2));
    EXPECT_EQ(answer, Value("oError:description : the debuggee is stopped (SIGSTOP)"));
    EXPECT_EQ(kernel->_DBGLASTERROR(), Value(278));
    Value file;
    Value line;
    EXPECT_LT(
        timed([&] { answer = kernel->_DBGGETCURRENTFILEANDLINE(session->handle, file, line); }),
        std::chrono::seconds(2));
    EXPECT_EQ(answer, Value(false));
    EXPECT_EQ(session->getLastErrorStr(), "Debuggee is stopped by a signal: SIGCONT lets it go on");
    // A run notices the stop too, and the program stands where it stood.
    EXPECT_LT(timed([&] { answer = session->go(); }), std::chrono::seconds(2));
    EXPECT_EQ(answer, Value(false));
    EXPECT_EQ(kernel->_DBGLASTERROR(), Value(278));
    EXPECT_EQ(session->isRunning(), Value(1));
    // Not the breakpoint of the stop before: a front end that reads the reason would take a
    // hit that never happened (a log point reported as a stop, a hit count raised).
    EXPECT_EQ(kernel->lastStopReason().kind, StopReason::Kind::StopRequest);
    EXPECT_EQ(kernel->lastStopReason().description, "the debuggee is stopped (SIGSTOP)");

    ASSERT_EQ(::kill(pid, SIGCONT), 0);
    // The go given up on ends at the program's next statement (it was asked to stop).
    EXPECT_EQ(kernel->_DBGEXECUTEMACRO("Say(5)"), Value("N: 5"));
    EXPECT_EQ(kernel->_DBGLASTERROR(), Value(0));
    EXPECT_EQ(session->stepOver(), Value(true));
    EXPECT_EQ(kernel->_DBGLASTERROR(), Value(0));
    EXPECT_EQ(session->unload(), Value(true));
}

TEST_F(RealDebuggeeAnswers, ARunNoticesTheDebuggeeStoppedBySignalAndAKillEndsIt) {
    const auto session = DEBUGAPI().New();
    ASSERT_TRUE(session->load(realProgram("spin")));
    const auto pid = static_cast<pid_t>(kernel->debuggeeProcessId());
    std::thread outside([&] {
        waitUntilRunning(*kernel, session->handle);
        ::kill(pid, SIGSTOP);
    });
    Value answer;
    EXPECT_LT(timed([&] { answer = session->go(); }), std::chrono::seconds(5));
    outside.join();
    EXPECT_EQ(answer, Value(false));
    EXPECT_EQ(kernel->_DBGLASTERROR(), Value(278));
    // A call that waits for the stopped debuggee returns when it is killed.
    std::thread killer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(kernel->_DBGKILLDEBUGGEE(session->handle), Value(true));
    });
    EXPECT_LT(timed([&] { kernel->_DBGEXECUTEMACRO("nTurns"); }), std::chrono::seconds(2));
    killer.join();
    EXPECT_EQ(session->isRunning(), Value(0));
    EXPECT_EQ(session->getExitCode(), Value(-1073741510));
    EXPECT_EQ(session->unload(), Value(true));
    EXPECT_TRUE(hasNoChild());
}

// The run given up on still runs in the agent once SIGCONT lets it go on: a run command sent
// at once waits for its answer, so that a stop sent for the new run is not taken as the old
// one's (the new run then went on with no stop to end it).
TEST_F(RealDebuggeeAnswers, ARunRightAfterSigcontIsStoppedByItsOwnStopRequest) {
    const auto session = DEBUGAPI().New();
    ASSERT_TRUE(session->load(realProgram("spin")));
    const auto pid = static_cast<pid_t>(kernel->debuggeeProcessId());
    for (int round = 0; round < 20; ++round) {
        std::thread freezer([&] {
            waitUntilRunning(*kernel, session->handle);
            ::kill(pid, SIGSTOP);
        });
        EXPECT_EQ(session->go(), Value(false));
        freezer.join();
        ASSERT_EQ(kernel->_DBGLASTERROR(), Value(278));
        ASSERT_EQ(::kill(pid, SIGCONT), 0);
        std::atomic<bool> returned{false};
        std::thread stopper([&] {
            // The stop as soon as the run shows, the moment a front end's pause may come.
            while (kernel->_DBGRUNSTATE(session->handle) != Value(2))
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            session->stop();
            // A run that no stop ends would hang the test: it is killed after a while.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!returned && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (!returned) kernel->_DBGKILLDEBUGGEE(session->handle);
        });
        Value answer;
        EXPECT_LT(timed([&] { answer = session->go(); }), std::chrono::seconds(5));
        returned = true;
        stopper.join();
        ASSERT_EQ(answer, Value(true)) << "round " << round;
        EXPECT_EQ(kernel->lastStopReason().kind, StopReason::Kind::StopRequest);
    }
    EXPECT_EQ(session->unload(), Value(true));
}

}  // namespace
}  // namespace orl::test
