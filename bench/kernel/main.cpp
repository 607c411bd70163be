// The process kernel's benchmarks: Google Benchmark's own flags, and `--turns=N`, the loop
// turns of the debug-overhead program (default 10,000,000; a smoke run passes a few).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "kernel_bench_support.h"

namespace orl::bench {
namespace {

long turns = 10000000;
// Set by the first failing case and never cleared, so one failure decides the exit status however
// many later cases succeed.
bool failed = false;

}  // namespace

void failBenchmark(benchmark::State& state, const std::string& message) {
    failed = true;
    // This marks the case but does not leave the benchmark function, so a caller that must stop
    // returns right after it.
    state.SkipWithError(message.c_str());
}

bool anyBenchmarkFailed() { return failed; }

void reportTraffic(benchmark::State& state, double roundTrips, double bytesSent,
                   double bytesReceived) {
    const auto perIteration = [](double total) {
        // Callers pass totals for the whole run and the library divides them by the iterations:
        // 300 round trips over 100 iterations are shown as 3.
        return benchmark::Counter(total, benchmark::Counter::kAvgIterations);
    };
    state.counters["round_trips"] = perIteration(roundTrips);
    state.counters["bytes_sent"] = perIteration(bytesSent);
    state.counters["bytes_received"] = perIteration(bytesReceived);
}

void reportTraffic(benchmark::State& state, const ProcessKernel::Traffic& before,
                   const ProcessKernel::Traffic& after) {
    // Answers received stand for round trips. The readings are running totals, so before must be
    // the earlier one.
    reportTraffic(state, static_cast<double>(after.framesReceived - before.framesReceived),
                  static_cast<double>(after.bytesSent - before.bytesSent),
                  static_cast<double>(after.bytesReceived - before.bytesReceived));
}

long overheadTurns() { return turns; }

}  // namespace orl::bench

int main(int argc, char** argv) {
    std::vector<char*> passed;
    for (int i = 0; i < argc; ++i) {
        // The option is taken out before Google Benchmark sees the arguments, since it would be
        // reported as unrecognized and end the program with status 2. Everything else is passed on
        // in order, the program name included.
        if (std::strncmp(argv[i], "--turns=", 8) == 0) {
            // Skips the eight characters of the option's name; text without a number gives 0
            // turns.
            orl::bench::turns = std::strtol(argv[i] + 8, nullptr, 10);
            continue;
        }
        passed.push_back(argv[i]);
    }
    int count = static_cast<int>(passed.size());
    // Initialize removes the flags it knows and lowers count, so whatever is left besides the
    // program name is an unknown argument.
    benchmark::Initialize(&count, passed.data());
    if (benchmark::ReportUnrecognizedArguments(count, passed.data())) return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return orl::bench::anyBenchmarkFailed() ? 1 : 0;
}
