// Call-stack resolution: 30 frames over programs of files x procedures. Counts the kernel
// calls of a resolution as well as its time, the first one after a step and the later ones
// of the same stop.
#include <benchmark/benchmark.h>

#include "bench_session.h"
#include "orldapi/context/call_stack_list.h"
#include "sample_data.h"

namespace orl::bench {
namespace {

constexpr std::size_t FRAMES = 30;

struct CallStackBench : BenchSession {
    CallStackBench(std::size_t files, std::size_t procedures) {
        Program program = programOf(files, procedures, FRAMES);
        kernel->files = program.files;
        kernel->procedures = std::move(program.procedures);
        kernel->callStack = std::move(program.callStack);
    }
};

void kernelCalls(benchmark::State& state, std::size_t calls) {
    state.counters["kernel_calls"] =
        benchmark::Counter(static_cast<double>(calls), benchmark::Counter::kAvgIterations);
}

// The first resolution after a step: the step comes first, only the resolution is counted.
void BM_CallStackAfterStep(benchmark::State& state) {
    CallStackBench bench(static_cast<std::size_t>(state.range(0)),
                         static_cast<std::size_t>(state.range(1)));
    std::size_t calls = 0;
    for (auto _ : state) {
        bench.session->stepOver();
        const std::size_t before = bench.kernel->calls;
        benchmark::DoNotOptimize(bench.session->getCallStack());
        calls += bench.kernel->calls - before;
    }
    kernelCalls(state, calls);
}

// Later resolutions while the debuggee stays stopped.
void BM_CallStackSameStop(benchmark::State& state) {
    CallStackBench bench(static_cast<std::size_t>(state.range(0)),
                         static_cast<std::size_t>(state.range(1)));
    bench.session->getCallStack();
    const std::size_t before = bench.kernel->calls;
    for (auto _ : state) benchmark::DoNotOptimize(bench.session->getCallStack());
    kernelCalls(state, bench.kernel->calls - before);
}

// The call-stack list's refresh after each step (the call stack has not changed).
void BM_CallStackListRefresh(benchmark::State& state) {
    CallStackBench bench(static_cast<std::size_t>(state.range(0)),
                         static_cast<std::size_t>(state.range(1)));
    const auto list = DBGCALLSTACKLIST().New(bench.session);
    list->refresh();
    std::size_t calls = 0;
    for (auto _ : state) {
        bench.session->stepOver();
        const std::size_t before = bench.kernel->calls;
        benchmark::DoNotOptimize(list->refresh());
        calls += bench.kernel->calls - before;
    }
    kernelCalls(state, calls);
    list->destroy();
}

// {files, procedures per file}.
void sizes(benchmark::internal::Benchmark* b) {
    b->Args({10, 10})->Args({100, 50})->Args({400, 100});
}

BENCHMARK(BM_CallStackAfterStep)->Apply(sizes)->Apply(reportFastest);
BENCHMARK(BM_CallStackSameStop)->Apply(sizes)->Apply(reportFastest);
BENCHMARK(BM_CallStackListRefresh)->Apply(sizes)->Apply(reportFastest);

}  // namespace
}  // namespace orl::bench
