// One kernel call through the process kernel against a raw round trip of the same size:
// _DBGRUNSTATE, which the kernel answers itself, and _DBGGETCURRENTTHREAD, the smallest call
// the agent answers, both to the program stopped at its entry; the raw trip carries as many
// bytes each way as the agent's call does.
#include <benchmark/benchmark.h>

#include "kernel_bench_support.h"

namespace orl::bench {
namespace {

struct CallSize {
    std::size_t request = 0;
    std::size_t answer = 0;
};

// The bytes of one _DBGGETCURRENTTHREAD request and its answer, frame headers included.
CallSize smallCallSize() {
    static const CallSize measured = [] {
        DebuggedProgram program;
        if (!program.load(benchProgram("stop"))) return CallSize{};
        const ProcessKernel::Traffic before = program.kernel->channelTraffic();
        program.kernel->_DBGGETCURRENTTHREAD(program.session->handle);
        const ProcessKernel::Traffic after = program.kernel->channelTraffic();
        return CallSize{after.bytesSent - before.bytesSent,
                        after.bytesReceived - before.bytesReceived};
    }();
    return measured;
}

void BM_KernelCall_RunState(benchmark::State& state) {
    DebuggedProgram program;
    if (!program.load(benchProgram("stop"))) return failBenchmark(state, "no load");
    const Value handle = program.session->handle;
    const ProcessKernel::Traffic before = program.kernel->channelTraffic();
    for (auto _ : state) benchmark::DoNotOptimize(program.kernel->_DBGRUNSTATE(handle));
    const ProcessKernel::Traffic after = program.kernel->channelTraffic();
    if (program.kernel->_DBGRUNSTATE(handle) != Value(1)) failBenchmark(state, "not stopped");
    reportTraffic(state, before, after);
}

void BM_KernelCall_CurrentThread(benchmark::State& state) {
    DebuggedProgram program(optionsWithSpin(state));
    if (!program.load(benchProgram("stop"))) return failBenchmark(state, "no load");
    const Value handle = program.session->handle;
    const ProcessKernel::Traffic before = program.kernel->channelTraffic();
    for (auto _ : state) benchmark::DoNotOptimize(program.kernel->_DBGGETCURRENTTHREAD(handle));
    const ProcessKernel::Traffic after = program.kernel->channelTraffic();
    if (program.kernel->_DBGGETCURRENTTHREAD(handle).asNumber() <= 0)
        failBenchmark(state, "no current thread");
    reportTraffic(state, before, after);
}

void BM_RawRoundTrip_Call(benchmark::State& state) {
    const CallSize size = smallCallSize();
    if (size.request == 0 || size.answer == 0) return failBenchmark(state, "no call measured");
    RawRoundTrip raw(size.request, size.answer);
    if (!raw.started()) return failBenchmark(state, "no echo process");
    for (auto _ : state)
        if (!raw.once()) return failBenchmark(state, "the echo process went away");
    const auto trips = static_cast<double>(state.iterations());
    reportTraffic(state, trips, trips * static_cast<double>(size.request),
                  trips * static_cast<double>(size.answer));
}

BENCHMARK(BM_KernelCall_RunState)->UseRealTime()->Apply(reportFastest);
BENCHMARK(BM_KernelCall_CurrentThread)
    ->ArgName("spin_us")
    ->Arg(ProcessKernel::Options{}.answerSpin.count())
    ->Arg(0)
    ->UseRealTime()
    ->Apply(reportFastest);
BENCHMARK(BM_RawRoundTrip_Call)->UseRealTime()->Apply(reportFastest);

}  // namespace
}  // namespace orl::bench
