// Programs with several threads under the debugger, end to end: the thread records, stops in
// worker threads and the reads that answer for them, the focus, disabled threads, stop
// requests while several threads run, errors in workers, the program's end while workers are
// held; and handles across stops (one call's locals, a field of a record, a class method on
// the call stack).
//
// threads.tvx numbers its threads: the main thread is 1, worker nNo is thread nNo + 1; the
// kernel's thread number (the record's handle) is the thread's number.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "agent_fixture.h"

namespace orl::test {
namespace {

using Kind = StopReason::Kind;

constexpr int kWorkerLine = 25;     // threads.tvx: nTotal += nSquare
constexpr int kMainStarted = 11;    // threads.tvx: ? "started", nStarted
constexpr int kMainAfterJoin = 16;  // threads.tvx: ? "total", nTotal

class Threads : public AgentTest {
protected:
    std::vector<std::string> records(const Value& handle) {
        Value texts;
        EXPECT_EQ(kernel->_DBGGETALLTHREADS(handle, texts), Value(true));
        std::vector<std::string> out;
        for (std::size_t i = 1; i <= texts.len(); ++i) out.push_back(texts.at(i).asString());
        return out;
    }

    // The call stack as the kernel writes it: "0:WORKER 25\n" and so on, innermost first.
    std::string callStack(const Value& handle) {
        Value text = "";
        EXPECT_EQ(kernel->_DBGREADCALLSTACK(handle, text), Value(true));
        return text.asString();
    }

    // The typed value text of an evaluation in the stopped program.
    std::string evaluated(const std::string& text) {
        return kernel->_DBGEXECUTEMACRO(text).asString();
    }

    static long long currentThread(DebugAPI& session) {
        return session.getCurrentThreadId().asInteger();
    }

    static ThreadPtr threadWithHandle(DebugAPI& session, long long handle) {
        for (const ThreadPtr& t : session.getThreads())
            if (static_cast<long long>(t->getHandle()) == handle) return t;
        return nullptr;
    }

    // Stopped at the worker line of threads.tvx in whichever worker came first.
    std::shared_ptr<DebugAPI> stoppedInAWorker() {
        auto session = loaded("threads");
        EXPECT_EQ(session->setBreakpoint(source("threads"), kWorkerLine), Value(true));
        EXPECT_EQ(session->go(), Value(true));
        EXPECT_EQ(stopKind(), Kind::Breakpoint);
        return session;
    }

    // The worker line's stop is in thread `thread`, at the given turn of its loop.
    void expectWorkerStop(DebugAPI& session, long long thread, int turn) {
        EXPECT_EQ(stopKind(), Kind::Breakpoint);
        EXPECT_EQ(currentThread(session), thread);
        EXPECT_EQ(session.getCurrentLine(), Value(kWorkerLine));
        EXPECT_EQ(evaluated("ThreadID()"), "N: " + std::to_string(thread));
        EXPECT_EQ(evaluated("nNo"), "N: " + std::to_string(thread - 1));
        EXPECT_EQ(evaluated("nTurn"), "N: " + std::to_string(turn));
    }

    // Runs the program to its end from a stop and checks its total.
    void finish(DebugAPI& session) {
        EXPECT_EQ(session.resetAllBreakpoints(), Value(true));
        for (const ThreadPtr& t : session.getThreads()) EXPECT_EQ(t->enable(), Value(true));
        EXPECT_EQ(session.go(), Value(true));
        EXPECT_EQ(stopKind(), Kind::Ended);
        EXPECT_EQ(session.getExitCode(), Value(0));
        EXPECT_NE(output().find("total 42"), std::string::npos) << output();
        EXPECT_EQ(session.unload(), Value(true));
    }
};

std::string handleText(const Value& handle) {
    char text[32];
    std::snprintf(text, sizeof text, "\\$HANDLE%08llX",
                  static_cast<unsigned long long>(handle.asInteger()));
    return text;
}

// Waits until the kernel reports a run in progress, then a little longer, and asks for a stop.
void stopWhenRunning(ProcessKernel& kernel, DebugAPI& session) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (kernel._DBGRUNSTATE(session.handle) != Value(2) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(session.stop(), Value(true));
}

TEST_F(Threads, EveryLiveThreadHasARecordAndTheFocusMovesTheReads) {
    const auto session = loaded("threads");
    ASSERT_EQ(session->setBreakpoint(source("threads"), kMainStarted), Value(true));
    ASSERT_EQ(session->go(), Value(true));
    ASSERT_EQ(session->getCurrentLine(), Value(kMainStarted));

    // The marker, the number in two places, the kernel's number in four, the system's id.
    const std::vector<std::string> texts = records(session->handle);
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_TRUE(std::regex_match(texts[0], std::regex(R"(\*1 1   \d[\d ]{3})"))) << texts[0];
    for (int k = 2; k <= 4; ++k) {
        SCOPED_TRACE(k);
        const std::string n = std::to_string(k);
        EXPECT_TRUE(std::regex_match(
            texts[k - 1], std::regex(" " + n + " " + n + R"(   \d[\d ]{3} SUSPENDED NOFOCUS)")))
            << texts[k - 1];
    }
    // As the library reads them: the stopped thread is the running one and has the focus.
    const std::vector<ThreadPtr> threads = session->getThreads();
    ASSERT_EQ(threads.size(), 4u);
    for (std::size_t i = 0; i < threads.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(threads[i]->getXid(), static_cast<double>(i + 1));
        EXPECT_EQ(threads[i]->getHandle(), static_cast<double>(i + 1));
        EXPECT_EQ(threads[i]->isRunning(), i == 0);
        EXPECT_TRUE(threads[i]->isEnabled());
        EXPECT_EQ(threads[i]->hasFocus(), i == 0);
    }
    ASSERT_NE(session->getCurrentThread(), nullptr);
    EXPECT_EQ(session->getCurrentThread()->getHandle(), 1);
    EXPECT_EQ(currentThread(*session), 1);

    const auto list = DBGTHREADLIST().New(session);
    EXPECT_EQ(list->refresh(), 2);
    EXPECT_EQ(list->refresh(), 2);
    Value changes = Value::array();
    EXPECT_EQ(list->refresh(changes), 0) << "records change only when a state changes";

    // The focus on worker 2 (thread 3): its frames, its locals, evaluations in its frame.
    EXPECT_EQ(threads[2]->setFocus(), Value(true));
    EXPECT_TRUE(threads[2]->hasFocus());
    const std::string stack = callStack(session->handle);
    EXPECT_TRUE(std::regex_match(stack, std::regex("0:WORKER 2[23]\n"))) << stack;
    EXPECT_EQ(evaluated("nNo"), "N: 2");
    EXPECT_EQ(evaluated("ThreadID()"), "N: 3");
    EXPECT_EQ(evaluated("lHold"), "L: .T.") << "publics are the program's";
    EXPECT_EQ(session->getLocalVariables().size(), 3u);
    EXPECT_EQ(currentThread(*session), 1) << "the stopped thread is still the current one";
    changes = Value::array();
    EXPECT_EQ(list->refresh(changes), 1);
    EXPECT_EQ(valueToText(changes), "{{1, 1}, {3, 1}}");
    EXPECT_EQ(records(session->handle)[2].find("NOFOCUS"), std::string::npos);

    // Without it the reads are the stopped thread's again.
    EXPECT_EQ(threads[2]->removeFocus(), Value(true));
    EXPECT_FALSE(threads[2]->hasFocus());
    EXPECT_EQ(evaluated("ThreadID()"), "N: 1");
    EXPECT_EQ(evaluated("Len(aWorkers)"), "N: 3");
    EXPECT_EQ(threads[0]->removeFocus(), Value(false))
        << "the stopped thread keeps the focus that follows the stops";
    EXPECT_EQ(kernel->_DBGSETTHREADFOCUS(session->handle, 9), Value(false));
    EXPECT_EQ(kernel->_DBGLASTERROR(), Value(258));
    finish(*session);
}

TEST_F(Threads, ThreadOperationsRefuseWhatNamesNoThread) {
    const auto session = loaded("threads");
    const Value badHandles[] = {Value(),          Value("1"),   Value(-1),    Value(0),
                                Value(2),         Value(10000), Value(1e300), Value(std::nan("")),
                                Value::array({1})};
    for (const Value& handle : badHandles) {
        SCOPED_TRACE(valueToText(handle));
        EXPECT_EQ(kernel->_DBGDISABLETHREAD(session->handle, handle), Value(false));
        EXPECT_EQ(kernel->_DBGLASTERROR(), Value(258));
        EXPECT_EQ(kernel->_DBGENABLETHREAD(session->handle, handle), Value(false));
        EXPECT_EQ(kernel->_DBGSETTHREADFOCUS(session->handle, handle), Value(false));
        EXPECT_EQ(kernel->_DBGREMOVETHREADFOCUS(session->handle, handle), Value(false));
        EXPECT_EQ(kernel->_DBGLASTERROR(), Value(258));
    }
    // At the entry only the main thread lives: it may not be disabled, nor lose the focus.
    EXPECT_EQ(kernel->_DBGDISABLETHREAD(session->handle, 1), Value(false));
    EXPECT_EQ(kernel->_DBGREMOVETHREADFOCUS(session->handle, 1), Value(false));
    EXPECT_EQ(kernel->_DBGSETTHREADFOCUS(session->handle, 1), Value(true));
    EXPECT_EQ(kernel->_DBGREMOVETHREADFOCUS(session->handle, 1), Value(true));
    EXPECT_EQ(records(session->handle).size(), 1u);
    EXPECT_EQ(session->getCurrentThreadId(), Value(1));
    finish(*session);
}

TEST_F(Threads, ABreakpointInAWorkerStopsThereAndTheReadsAnswerForIt) {
    const auto session = stoppedInAWorker();
    const long long k = currentThread(*session);
    ASSERT_TRUE(k >= 2 && k <= 4) << k;
    expectWorkerStop(*session, k, 1);
    EXPECT_EQ(callStack(session->handle), "0:WORKER 25\n") << "the worker's frames only";
    const VariableVector locals = session->getLocalVariables();
    ASSERT_EQ(locals.size(), 3u);
    EXPECT_EQ(locals[0]->getName(), Value("nNo"));
    EXPECT_EQ(locals[2]->getName(), Value("nSquare"));
    EXPECT_EQ(locals[2]->getValueStr(), Value(std::to_string((k - 1) * (k - 1))));
    ASSERT_NE(session->getCurrentThread(), nullptr);
    EXPECT_EQ(session->getCurrentThread()->getHandle(), static_cast<double>(k));
    const std::vector<std::string> texts = records(session->handle);
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[k - 1].substr(0, 2), "*" + std::to_string(k));
    EXPECT_EQ(texts[k - 1].find("SUSPENDED"), std::string::npos);
    EXPECT_NE(texts[0].find("SUSPENDED NOFOCUS"), std::string::npos) << texts[0];

    // A step continues that thread (the others run too, but without a breakpoint to stop
    // them): back at the line in its next turn.
    EXPECT_EQ(session->resetBreakpoint(source("threads"), kWorkerLine), Value(true));
    for (int steps = 0; steps < 4 && (steps == 0 || session->getCurrentLine() != Value(25));
         ++steps) {
        ASSERT_EQ(session->stepOver(), Value(true));
        EXPECT_EQ(stopKind(), Kind::Step);
        EXPECT_EQ(currentThread(*session), k);
    }
    EXPECT_EQ(session->getCurrentLine(), Value(kWorkerLine));
    EXPECT_EQ(evaluated("nTurn"), "N: 2");

    // A handle of this worker's local names nothing once the worker ended.
    Value localTexts = Value::array(), count;
    ASSERT_EQ(kernel->_DBGREADLOCALS(session->handle, localTexts, count), Value(true));
    const std::string nNoHandle = localTexts.at(1).asString().substr(0, 16);
    EXPECT_EQ(evaluated(nNoHandle), "N: " + std::to_string(k - 1));
    EXPECT_EQ(session->resetAllBreakpoints(), Value(true));
    ASSERT_EQ(session->setBreakpoint(source("threads"), kMainAfterJoin), Value(true));
    ASSERT_EQ(session->go(), Value(true));
    EXPECT_EQ(currentThread(*session), 1);
    EXPECT_EQ(records(session->handle).size(), 1u) << "the workers ended";
    EXPECT_EQ(evaluated(nNoHandle).rfind("oError:description : unknown handle", 0), 0u)
        << evaluated(nNoHandle);
    EXPECT_EQ(evaluated("nTotal"), "N: 42");
    finish(*session);
}

TEST_F(Threads, AStepOverAWaitForAWorkerStopsAtTheNextLineOfTheWaitingThread) {
    const auto session = loaded("threads");
    ASSERT_EQ(session->setBreakpoint(source("threads"), 14), Value(true));
    ASSERT_EQ(session->go(), Value(true));
    ASSERT_EQ(evaluated("i"), "N: 1");
    EXPECT_EQ(session->resetAllBreakpoints(), Value(true));
    // The main thread waits in synchronize while worker 1 runs to its end.
    ASSERT_EQ(session->stepOver(), Value(true));
    EXPECT_EQ(stopKind(), Kind::Step);
    EXPECT_EQ(currentThread(*session), 1);
    const Value line = session->getCurrentLine();
    EXPECT_TRUE(line == Value(13) || line == Value(15)) << valueToText(line);
    EXPECT_EQ(evaluated("aWorkers[1]:active"), "L: .F.");
    finish(*session);
}

TEST_F(Threads, WithAFocusOnlyThatThreadStops) {
    const auto session = stoppedInAWorker();
    const long long k = currentThread(*session);
    // Another worker, which waits to go on at or before the line.
    const long long other = k == 4 ? 2 : k + 1;
    const ThreadPtr focus = threadWithHandle(*session, other);
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus->setFocus(), Value(true));
    EXPECT_EQ(evaluated("ThreadID()"), "N: " + std::to_string(other));
    // Thread k stands on the line and would stop there again at once: only the focus does.
    ASSERT_EQ(session->go(), Value(true));
    expectWorkerStop(*session, other, 1);
    ASSERT_EQ(session->go(), Value(true));
    expectWorkerStop(*session, other, 2);
    EXPECT_EQ(focus->removeFocus(), Value(true));
    finish(*session);
}

TEST_F(Threads, WithoutTheAutomaticFocusTheReadsStayWithTheirThread) {
    const auto session = stoppedInAWorker();
    const long long k = currentThread(*session);
    session->setAutoFocus(false);
    // Thread k waits; another worker comes to the line.
    ASSERT_EQ(threadWithHandle(*session, k)->disable(), Value(true));
    ASSERT_EQ(session->go(), Value(true));
    const long long j = currentThread(*session);
    EXPECT_NE(j, k);
    EXPECT_EQ(stopKind(), Kind::Breakpoint);
    EXPECT_EQ(evaluated("ThreadID()"), "N: " + std::to_string(k)) << "the focus stayed";
    const std::vector<std::string> texts = records(session->handle);
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[j - 1][0], '*');
    EXPECT_NE(texts[j - 1].find("NOFOCUS"), std::string::npos) << texts[j - 1];
    EXPECT_EQ(texts[k - 1].find("NOFOCUS"), std::string::npos) << texts[k - 1];
    EXPECT_NE(texts[k - 1].find("DISABLED"), std::string::npos) << texts[k - 1];
    // Switched on again, the focus is the stopped thread's.
    session->setAutoFocus(true);
    EXPECT_EQ(evaluated("ThreadID()"), "N: " + std::to_string(j));
    finish(*session);
}

// A front end that switches the automatic focus off before it loads anything (as a session
// does at init in some hosts): the kernel keeps the setting and the program gets it at load.
TEST_F(Threads, TheAutomaticFocusSwitchedOffBeforeTheLoadHolds) {
    auto session = DEBUGAPI().New();
    session->setAutoFocus(false);
    ASSERT_TRUE(session->load(build("threads")));
    ASSERT_EQ(session->setBreakpoint(source("threads"), kWorkerLine), Value(true));
    ASSERT_EQ(session->go(), Value(true));
    // A worker stopped; the reads stay with the main thread, where they were at the load.
    EXPECT_NE(currentThread(*session), 1);
    EXPECT_EQ(evaluated("ThreadID()"), "N: 1") << "the reads followed the stopped thread";
    session->setAutoFocus(true);
    EXPECT_EQ(evaluated("ThreadID()"), "N: " + std::to_string(currentThread(*session)));
    finish(*session);
}

TEST_F(Threads, ADisabledThreadDoesNotRunAndTheLastOneThatMayRunStaysEnabled) {
    const auto session = stoppedInAWorker();
    const long long k = currentThread(*session);
    std::vector<ThreadPtr> others;
    for (const ThreadPtr& t : session->getThreads())
        if (t->getHandle() != 1 && t->getHandle() != static_cast<double>(k)) others.push_back(t);
    ASSERT_EQ(others.size(), 2u);
    for (const ThreadPtr& t : others) {
        EXPECT_EQ(t->disable(), Value(true));
        EXPECT_FALSE(t->isEnabled());
    }
    const ThreadPtr mainThread = threadWithHandle(*session, 1),
                    stoppedThread = threadWithHandle(*session, k);
    EXPECT_EQ(mainThread->disable(), Value(true));
    EXPECT_EQ(stoppedThread->disable(), Value(false)) << "no thread could run any more";
    EXPECT_TRUE(stoppedThread->isEnabled());
    EXPECT_EQ(mainThread->enable(), Value(true));
    const std::vector<std::string> texts = records(session->handle);
    ASSERT_EQ(texts.size(), 4u);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const auto handle = static_cast<double>(i + 1);
        const bool disabled = handle == others[0]->getHandle() || handle == others[1]->getHandle();
        EXPECT_EQ(texts[i].find("DISABLED") != std::string::npos, disabled) << texts[i];
    }

    // Only thread k comes to the line; the disabled ones wait where they were.
    ASSERT_EQ(session->go(), Value(true));
    expectWorkerStop(*session, k, 2);
    ASSERT_EQ(session->go(), Value(true));
    expectWorkerStop(*session, k, 3);
    // Enabled again, a worker goes on to the line (thread k ends meanwhile).
    const long long next = static_cast<long long>(others[0]->getHandle());
    EXPECT_EQ(others[0]->enable(), Value(true));
    ASSERT_EQ(session->go(), Value(true));
    expectWorkerStop(*session, next, 1);
    EXPECT_EQ(kernel->_DBGDISABLETHREAD(session->handle, 99), Value(false));
    EXPECT_EQ(kernel->_DBGLASTERROR(), Value(258));
    finish(*session);
}

TEST_F(Threads, AStopRequestStopsWhicheverThreadRunsAlsoWhenAllWait) {
    const auto session = loaded("threads_spin");
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        std::thread frontEnd([&] { stopWhenRunning(*kernel, *session); });
        EXPECT_EQ(session->go(), Value(true));
        frontEnd.join();
        EXPECT_EQ(stopKind(), Kind::StopRequest);
        const long long k = currentThread(*session);
        EXPECT_TRUE(k >= 2 && k <= 4) << "a counting worker: " << k;
        EXPECT_EQ(evaluated("ThreadID()"), "N: " + std::to_string(k));
        const std::string stack = callStack(session->handle);
        EXPECT_TRUE(std::regex_match(stack, std::regex("0:SPIN 1[67]\n"))) << stack;
    }
    // Now every thread waits (the workers sleep, the main thread synchronizes): one of them
    // still comes to the stop.
    EXPECT_EQ(evaluated("lSpin := .F."), "L: .F.");
    const auto started = std::chrono::steady_clock::now();
    std::thread frontEnd([&] {
        stopWhenRunning(*kernel, *session);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    });
    EXPECT_EQ(session->go(), Value(true));
    frontEnd.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
    EXPECT_EQ(stopKind(), Kind::StopRequest);
    const long long k = currentThread(*session);
    if (k == 1)
        EXPECT_EQ(callStack(session->handle), "0:MAIN 10\n") << "in synchronize";
    else
        EXPECT_EQ(callStack(session->handle), "0:SPIN 20\n") << "its sleep ended";
    // Unloaded while every thread is held.
    EXPECT_EQ(session->unload(), Value(true));
}

TEST_F(Threads, StopsAmongTwentyBusyThreadsNeverLandInADisabledOne) {
    const auto session = loaded("threads_many");
    // From the moment all are started.
    ASSERT_EQ(session->setBreakpoint(source("threads_many"), 8), Value(true));
    ASSERT_EQ(session->go(), Value(true));
    EXPECT_EQ(session->resetAllBreakpoints(), Value(true));
    std::set<long long> disabled;
    for (int round = 1; round <= 6; ++round) {
        SCOPED_TRACE(round);
        std::thread frontEnd([&] { stopWhenRunning(*kernel, *session); });
        ASSERT_EQ(session->go(), Value(true));
        frontEnd.join();
        ASSERT_EQ(stopKind(), Kind::StopRequest);
        const long long k = currentThread(*session);
        EXPECT_TRUE(k >= 1 && k <= 21) << k;
        EXPECT_EQ(disabled.count(k), 0u) << "a disabled thread never runs";
        EXPECT_EQ(evaluated("ThreadID()"), "N: " + std::to_string(k));
        const std::vector<std::string> texts = records(session->handle);
        ASSERT_EQ(texts.size(), 21u);
        EXPECT_EQ(texts[k - 1][0], '*');
        // Each round keeps one more of the stopped workers from running.
        if (k != 1 && k != 2) {
            ASSERT_EQ(threadWithHandle(*session, k)->disable(), Value(true));
            disabled.insert(k);
        }
        for (const std::string& text : texts)
            EXPECT_EQ(text[0] == '*', text.find("SUSPENDED") == std::string::npos) << text;
    }
    EXPECT_EQ(session->unload(), Value(true));
}

TEST_F(Threads, AStopReachesTheMainThreadWaitingForADisabledWorker) {
    const auto session = stoppedInAWorker();
    for (const ThreadPtr& t : session->getThreads()) {
        if (t->getHandle() != 1) {
            EXPECT_EQ(t->disable(), Value(true));
        }
    }
    // No worker may run, and the main thread waits in synchronize for one: the stop still
    // comes, there.
    EXPECT_EQ(session->resetAllBreakpoints(), Value(true));
    std::thread frontEnd([&] { stopWhenRunning(*kernel, *session); });
    EXPECT_EQ(session->go(), Value(true));
    frontEnd.join();
    EXPECT_EQ(stopKind(), Kind::StopRequest);
    EXPECT_EQ(currentThread(*session), 1);
    EXPECT_EQ(callStack(session->handle), "0:MAIN 14\n");
    finish(*session);
}

TEST_F(Threads, TheProgramEndsWhileItsWorkersAreHeld) {
    const auto session = loaded("threads_ending");
    ASSERT_EQ(session->setBreakpoint(source("threads_ending"), 8), Value(true));
    ASSERT_EQ(session->go(), Value(true));
    ASSERT_EQ(records(session->handle).size(), 3u);
    const ThreadPtr worker = threadWithHandle(*session, 2);
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(worker->disable(), Value(true));
    EXPECT_EQ(threadWithHandle(*session, 3)->setFocus(), Value(true));
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(session->go(), Value(true));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_EQ(stopKind(), Kind::Ended);
    EXPECT_EQ(session->getExitCode(), Value(0));
    EXPECT_NE(output().find("leaving"), std::string::npos);
    EXPECT_EQ(session->unload(), Value(true));
}

TEST_F(Threads, AnUnhandledErrorInAWorkerStopsThereThenEndsTheProgram) {
    const auto session = loaded("threads_error");
    ASSERT_EQ(session->go(), Value(true));
    EXPECT_EQ(stopKind(), Kind::RuntimeError);
    EXPECT_NE(kernel->lastStopReason().description.find("CMISSING"), std::string::npos);
    EXPECT_EQ(currentThread(*session), 2);
    EXPECT_EQ(callStack(session->handle), "0:FAIL 11\n");
    EXPECT_EQ(evaluated("nValue"), "N: 7");
    EXPECT_EQ(evaluated("nHalf"), "N: 3.5");
    ASSERT_EQ(session->go(), Value(true));
    EXPECT_EQ(stopKind(), Kind::Ended);
    EXPECT_EQ(session->getExitCode(), Value(1));
    EXPECT_EQ(output().find("not reached"), std::string::npos);
    std::ifstream log(directory.path() + "/ORLERROR.LOG");
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_NE(text.str().find("thread 2"), std::string::npos) << text.str();
    EXPECT_EQ(session->unload(), Value(true));
}

TEST_F(Threads, ALocalsHandleNamesOneCallAndAFieldsHandleAssignsTheRecord) {
    const auto session = loaded("threads_handles");
    const std::string file = source("threads_handles");
    ASSERT_EQ(session->setBreakpoint(file, 27), Value(true));
    ASSERT_EQ(session->go(), Value(true));
    Value texts = Value::array(), count;
    ASSERT_EQ(kernel->_DBGREADLOCALS(session->handle, texts, count), Value(true));
    const std::string first = texts.at(1).asString().substr(0, 16);
    EXPECT_EQ(evaluated(first), "N: 1");
    const auto list = DBGVARIABLELIST().New(session);
    list->setList("*", ST_LOCAL, {}, true);
    ASSERT_EQ(list->add("*", ST_LOCAL), 2);

    // The field variable changed from the debugger is the record's.
    const VariableVector fields = session->getFieldVariables();
    ASSERT_EQ(fields.size(), 2u);
    Value error;
    ASSERT_TRUE(fields[1]->modify("25", {}, error)) << valueToText(error);
    EXPECT_EQ(evaluated("FieldGet(2)"), "N: 25");
    EXPECT_EQ(evaluated(handleText(fields[1]->getHandle()) + " += 1"), "N: 26");
    EXPECT_EQ(evaluated(handleText(fields[0]->getHandle()) + " := 7").rfind("oError:", 0), 0u)
        << "a number in a text field";

    // The second call stands at the same depth in the same routine: the first call's handle
    // names nothing, and a list that follows the procedure is rebuilt.
    ASSERT_EQ(session->go(), Value(true));
    ASSERT_EQ(session->getCurrentLine(), Value(27));
    EXPECT_EQ(evaluated("nValue"), "N: 2");
    EXPECT_EQ(evaluated(first).rfind("oError:description : unknown handle", 0), 0u)
        << evaluated(first);
    Value changes = Value::array();
    EXPECT_EQ(list->refresh(changes), 2);
    ASSERT_EQ(list->count(), 2u);
    EXPECT_EQ(valueToText(list->getItems(1)),
              valueToText(Value::array({"nValue", "2", "N", "local", "", ".T."})));

    // A class method in kernel form "@COUNTER@C@MADE", read back as "(C)COUNTER:MADE".
    EXPECT_EQ(session->resetAllBreakpoints(), Value(true));
    ASSERT_EQ(session->setBreakpoint(file, 9), Value(true));
    ASSERT_EQ(session->go(), Value(true));
    EXPECT_EQ(callStack(session->handle), "0:@COUNTER@C@MADE 9\n1:MAIN 20\n");
    EXPECT_EQ(session->getCallStack(),
              (std::vector<std::string>{"0:9:(C)COUNTER:MADE:" + file, "1:20:MAIN:" + file}));
    EXPECT_EQ(valueToText(session->getProceduresOfFile(file)),
              "{\"(C)COUNTER:MADE\", \"MAIN\", \"TWICE\"}");
    EXPECT_EQ(session->getFirstLineOfProcedure(file, "(C)COUNTER:MADE"), Value(8));
    EXPECT_EQ(evaluated("Self"), "O: COUNTER") << "class names in upper case, as procedures";
    const auto stack = DBGCALLSTACKLIST().New(session);
    EXPECT_EQ(stack->refresh(), 2);
    EXPECT_EQ(stack->count(), 2u) << "the method's frame is a procedure of the file";

    EXPECT_EQ(session->go(), Value(true));
    EXPECT_EQ(stopKind(), Kind::Ended);
    EXPECT_NE(output().find("qty 26"), std::string::npos) << output();
    EXPECT_EQ(session->unload(), Value(true));
}

}  // namespace
}  // namespace orl::test
