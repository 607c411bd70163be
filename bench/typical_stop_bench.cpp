// A full typical stop as a front end drives it: a step, the breakpoint processing, the
// locals with their display texts, the refresh of a variable list, a watch list, the thread
// list and the call-stack list, and one page of an exploded array. The argument is the
// length of the variable list.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_session.h"
#include "orldapi/context/call_stack_list.h"
#include "orldapi/context/thread_list.h"
#include "orldapi/items/expression_list.h"
#include "orldapi/items/variable_list.h"
#include "sample_data.h"

namespace orl::bench {
namespace {

// Builds one session with lists of variables, watches, threads and call-stack frames plus an array
// variable, then times repeated stops over them. The kernel's answers are prepared before the
// lists are made, so that loading and refreshing find them. A stop steps first, handles the
// breakpoint, then reads the locals, refreshes the lists and opens and closes one array page. The
// lists live across stops, the page only within one.
constexpr long LOCALS = 20;
constexpr long WATCHES = 10;
constexpr long ARRAY_LENGTH = 10000;
constexpr long PAGE = 50;

struct StopBench : BenchSession {
    explicit StopBench(std::size_t listLength) {
        kernel->varList = variableRecords(listLength);
        kernel->arrayLength = ARRAY_LENGTH;
        for (long i = 1; i <= LOCALS; ++i)
            kernel->localRecords.append(recordText(i, "n" + std::to_string(i), "N", "42"));
        kernel->threads = Value::array(
            {" 1  420 3456", " 2  421 3457 SUSPENDED", " 3  422 3458", " 4  423 3459"});
        Program program = programOf(100, 50, 30);
        kernel->files = program.files;
        kernel->procedures = std::move(program.procedures);
        kernel->callStack = std::move(program.callStack);
        kernel->currentFile = "/src/module1.prg";
        kernel->currentLine = 12;
        // The breakpoint sits on the very line the kernel is set to hold as current, so that a
        // stop has a breakpoint to process.
        session->setBreakpoint(kernel->currentFile, kernel->currentLine);

        variables = DBGADAPTEDVARLIST().New(session);
        variables->add("*", 1);
        watches = DBGEXPRESSIONLIST().New(session);
        // Watch 1 is "w1" with the expression "n1 * 2", and so on up to "w10".
        for (long i = 1; i <= WATCHES; ++i)
            watches->add("w" + std::to_string(i), "n" + std::to_string(i) + " * 2");
        threads = DBGTHREADLIST().New(session);
        callStack = DBGCALLSTACKLIST().New(session);
        array = DBGVariable::createVar("A", session, variableRecord(26, "aItems", "{...}", "A"));
        // One stop ahead of the timing keeps first-time work out of the measured loop. It uses the
        // lists and the array, so it must come last.
        stop();
    }
    ~StopBench() {
        // The casts give the braced list a single element type, which the loop needs. This body
        // runs before the members and the base are destroyed, so the session still exists while
        // the lists are taken down.
        for (const auto& list : {std::static_pointer_cast<DBGList>(variables),
                                 std::static_pointer_cast<DBGList>(watches),
                                 std::static_pointer_cast<DBGList>(threads),
                                 std::static_pointer_cast<DBGList>(callStack)})
            list->destroy();
    }

    // One stop, everything the front end reads and refreshes.
    void stop() {
        session->stepOver();
        bool stayStopped = false;
        session->ProcessUserBreakpoint(stayStopped);
        for (const VariablePtr& local : session->getLocalVariables())
            benchmark::DoNotOptimize(local->getValueStr());
        Value changes;
        variables->refresh(changes);
        Value watchChanges;
        watches->refresh(watchChanges);
        threads->refresh();
        callStack->refresh();
        const auto page = array->explode(1, PAGE);
        for (const VariablePtr& element : page->getVariables())
            benchmark::DoNotOptimize(element->getValueStr());
        // The page belongs to this stop alone, unlike the lists, which the destructor takes down.
        page->destroy();
    }

    std::shared_ptr<DBGVariableList> variables;
    std::shared_ptr<DbgExpressionList> watches;
    std::shared_ptr<DBGThreadList> threads;
    std::shared_ptr<DBGCallstackList> callStack;
    VariablePtr array;
};

void BM_TypicalStop(benchmark::State& state) {
    StopBench bench(static_cast<std::size_t>(state.range(0)));
    // Read after the constructor, so the calls of the set-up and of the first stop are left out.
    // kAvgIterations divides the difference by the iterations, which gives the calls per stop.
    const std::size_t before = bench.kernel->calls;
    for (auto _ : state) bench.stop();
    state.counters["kernel_calls"] = benchmark::Counter(
        static_cast<double>(bench.kernel->calls - before), benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_TypicalStop)->Arg(100)->Arg(1000)->Arg(10000)->Apply(reportFastest);

}  // namespace
}  // namespace orl::bench
