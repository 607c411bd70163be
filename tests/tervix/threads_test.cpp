// Threads where a golden program cannot show it: the collector while several threads
// allocate, busy threads that never sleep still taking turns, and the debug agent's hooks
// (a disabled thread does not run; another thread's frames can be read).
#include "tervix/threads.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime_support.h"
#include "tervix/builtins/builtins.h"
#include "tervix/errors.h"
#include "tervix/evaluate.h"

namespace tvx {
namespace {

// Every worker builds and checks its own lists, texts and blocks while the others do the
// same; under stress every safe point of every thread collects.
constexpr const char* kAllocatingThreads = R"(
PROCEDURE Main()
   LOCAL workers := {}, i
   PUBLIC results := Array(4)
   FOR i := 1 TO 4
      AAdd(workers, Thread():new():start("Build", i))
   NEXT
   results[1] := Build(1)
   FOR i := 2 TO 4
      workers[i]:synchronize()
   NEXT
   workers[1]:synchronize()
   ? results[1], results[2], results[3], results[4]
RETURN

FUNCTION Build(id)
   LOCAL list := {}, text := "", blocks := {}, i, sum := 0
   FOR i := 1 TO 300
      AAdd(list, {id, i, Replicate("x", i % 7)})
      text += Chr(64 + id)
      AAdd(blocks, {|| id * i})
      IF i % 50 == 0
         Sleep(0)
      ENDIF
   NEXT
   FOR i := 1 TO Len(list)
      sum += list[i][2] + Len(list[i][3]) + Eval(blocks[i])
   NEXT
   results[id] := Str(sum, 8) + Right(text, 2) + Str(Len(text), 4)
RETURN results[id]
)";

TEST(Threads, CollectorKeepsEveryThreadsValues) {
    test::ScratchDir dir;
    const test::RunResult normal = test::runSource(kAllocatingThreads, false);
    ASSERT_TRUE(normal.errors.empty());
    EXPECT_EQ(normal.exitCode, 0);
    EXPECT_EQ(normal.out, "   91203AA 300   136353BB 300   181503CC 300   226653DD 300\n");
    const test::RunResult stressed = test::runSource(kAllocatingThreads, true);
    EXPECT_EQ(stressed.exitCode, 0);
    EXPECT_EQ(stressed.out, normal.out);
}

// Neither thread ever sleeps: each waits for the other in a busy loop, which ends only if
// the lock changes hands at safe points. The loops give up after 30 seconds, so a fault
// fails the test instead of hanging it.
TEST(Threads, BusyThreadsTakeTurns) {
    test::ScratchDir dir;
    const test::RunResult r = test::runSource(R"(
PROCEDURE Main()
   LOCAL t0 := Seconds(), o
   PUBLIC count := 0, go := .F.
   o := Thread():new():start({|| Busy()})
   DO WHILE count < 1000 .AND. Seconds() - t0 < 30
   ENDDO
   ? "worker counted while main was busy:", count >= 1000
   go := .T.
   ? "worker saw main's flag:", o:synchronize(30)
RETURN

PROCEDURE Busy()
   LOCAL t0 := Seconds()
   DO WHILE !go .AND. Seconds() - t0 < 30
      count++
   ENDDO
RETURN
)");
    ASSERT_TRUE(r.errors.empty());
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "worker counted while main was busy: .T.\nworker saw main's flag: .T.\n");
}

// Runs a program with test built-ins the debug agent's calls stand for: Disable(id, flag),
// StackOf(id) (the routines on that thread's call stack) and Evaluate(text) (a bounded
// evaluation in the caller's frame, as at a stop).
test::RunResult runWithAgentHooks(const std::string& source) {
    test::RunResult r;
    Runtime rt;
    rt.capture = &r.out;
    rt.intern("DISABLE")->native = [](NativeContext& c) {
        return Value::logical(
            setThreadDisabled(c.rt(), static_cast<std::uint32_t>(c.number(1)), c.logical(2)));
    };
    rt.intern("STACKOF")->native = [](NativeContext& c) {
        std::string text;
        for (const auto& th : c.rt().threads) {
            if (th->id != static_cast<std::uint32_t>(c.number(1))) continue;
            for (const StackEntry& s : callStack(*th))
                text += s.routine + "(" + std::to_string(s.line) + ") ";
        }
        return c.newText(text);
    };
    rt.intern("EVALUATE")->native = [](NativeContext& c) {
        EvaluationOptions options;
        options.budget = 100000000;
        const Evaluation e =
            evaluateInFrame(c.thread(), c.thread().frames.size() - 1, c.text(1), options);
        return e.ok ? e.value : c.newText(e.description);
    };
    r.errors = loadTexts(rt, {{"test.tvx", source}});
    if (r.errors.empty()) r.exitCode = runProgram(rt, {});
    return r;
}

TEST(Threads, DisabledThreadDoesNotRunUntilEnabled) {
    test::ScratchDir dir;
    const test::RunResult r = runWithAgentHooks(R"(
PROCEDURE Main()
   LOCAL o, before, t0 := Seconds()
   PUBLIC count := 0, stop := .F.
   o := Thread():new():start({|| Count()})
   DO WHILE count == 0 .AND. Seconds() - t0 < 30
      Sleep(0.001)
   ENDDO
   ? "disabled:", Disable(2, .T.), Disable(9, .T.)
   Sleep(0.05)
   before := count
   Sleep(0.2)
   ? "ran while disabled:", count != before
   Disable(2, .F.)
   DO WHILE count == before .AND. Seconds() - t0 < 30
      Sleep(0.001)
   ENDDO
   ? "runs again:", count != before
   stop := .T.
   ? o:synchronize(30)
RETURN

PROCEDURE Count()
   DO WHILE !stop
      count++
   ENDDO
RETURN
)");
    ASSERT_TRUE(r.errors.empty());
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "disabled: .T. .F.\nran while disabled: .F.\nruns again: .T.\n.T.\n");
}

TEST(Threads, AnotherThreadsFramesCanBeRead) {
    test::ScratchDir dir;
    const test::RunResult r = runWithAgentHooks(R"(
PROCEDURE Main()
   LOCAL o, t0 := Seconds()
   PUBLIC ready := .F.
   o := Thread():new():start({|| Outer()})
   DO WHILE !ready .AND. Seconds() - t0 < 30
      Sleep(0.001)
   ENDDO
   ? StackOf(2)
   ? StackOf(1)
   ? "unknown thread: [" + StackOf(3) + "]"
RETURN

PROCEDURE Outer()
   Inner()
RETURN

PROCEDURE Inner()
   ready := .T.
   Sleep(1000)  // the end of the program wakes it
RETURN
)");
    ASSERT_TRUE(r.errors.empty());
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "INNER(20) OUTER(15) (B)MAIN(5) \nMAIN(10) \nunknown thread: []\n");
}

// A debugger's evaluation in a stopped thread keeps the lock however long it runs and even
// when it sleeps: the busy thread does not count meanwhile.
TEST(Threads, OtherThreadsStayStoppedDuringAnEvaluation) {
    test::ScratchDir dir;
    const test::RunResult r = runWithAgentHooks(R"tvx(
PROCEDURE Main()
   LOCAL o, t0 := Seconds()
   PUBLIC count := 0, stop := .F.
   o := Thread():new():start({|| Count()})
   DO WHILE count == 0 .AND. Seconds() - t0 < 30
      Sleep(0.001)
   ENDDO
   ? "still during the evaluation:", Evaluate("Watch()")
   stop := .T.
   ? o:synchronize(30)
RETURN

FUNCTION Watch()
   LOCAL before := count, t0 := Seconds()
   DO WHILE Seconds() - t0 < 0.05
   ENDDO
   Sleep(0.05)
RETURN count == before

PROCEDURE Count()
   DO WHILE !stop
      count++
   ENDDO
RETURN
)tvx");
    ASSERT_TRUE(r.errors.empty());
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "still during the evaluation: .T.\n.T.\n");
}

// Threads that have ended leave the runtime's list and are joined, however many there were.
TEST(Threads, EndedThreadsLeaveTheRuntime) {
    test::ScratchDir dir;
    std::string out;
    Runtime rt;
    rt.capture = &out;
    ASSERT_TRUE(loadTexts(rt, {{"test.tvx", R"(
PROCEDURE Main()
   LOCAL i, total := 0
   FOR i := 1 TO 300
      Thread():new():start({|n| total += n}, i):synchronize()
   NEXT
   ? total
RETURN
)"}}).empty());
    EXPECT_EQ(runProgram(rt, {}), 0);
    EXPECT_EQ(out, "45150\n");
    EXPECT_EQ(rt.threads.size(), 1u);
}

}  // namespace
}  // namespace tvx
