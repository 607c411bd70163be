// What the process kernel's benchmarks share: the Tervix programs they debug (built with
// `tervix build -g` with the benchmarks), a session over a process kernel of its own whose
// debuggee's output is dropped, and a raw socket-pair round trip to a process of its own as
// the baseline a kernel call is measured against.
#pragma once

#include <benchmark/benchmark.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "bench_session.h"
#include "orldapi/kernel/process_kernel.h"
#include "orldapi/orldapi.h"

namespace orl::bench {

// The executable of bench/kernel/programs/<name>.tvx and its source file as its debug
// information names it.
std::string benchProgram(const std::string& name);
std::string benchSource(const std::string& name);

// A process kernel installed as the library's kernel for the life of this object, with a
// session on it; the debuggee's output is dropped. The program is unloaded at the end.
// The kernel's options as given, or its defaults.
class DebuggedProgram {
public:
    explicit DebuggedProgram(ProcessKernel::Options options = {});
    ~DebuggedProgram();
    DebuggedProgram(const DebuggedProgram&) = delete;
    DebuggedProgram& operator=(const DebuggedProgram&) = delete;

    bool load(const std::string& program, const Value& arguments = {});

    // Round trips since the load: every request has one answer.
    std::uint64_t roundTrips() const { return kernel->channelTraffic().framesReceived; }

    std::shared_ptr<ProcessKernel> kernel;
    std::shared_ptr<DebugAPI> session;
};

// One request of `requestBytes` and its answer of `answerBytes` over a socket pair, to a
// process that does nothing but answer (bench/kernel/raw_echo.cpp): the least a round trip
// to a debuggee can cost.
class RawRoundTrip {
public:
    RawRoundTrip(std::size_t requestBytes, std::size_t answerBytes);
    ~RawRoundTrip();
    RawRoundTrip(const RawRoundTrip&) = delete;
    RawRoundTrip& operator=(const RawRoundTrip&) = delete;

    bool started() const { return pid_ > 0; }
    bool once();

private:
    std::string request_;
    std::string answer_;
    int socket_ = -1;
    pid_t pid_ = -1;
};

}  // namespace orl::bench

namespace orl::bench {

// Marks the case failed (its row shows the message) and makes the program's exit status 1,
// so that a smoke run notices.
void failBenchmark(benchmark::State& state, const std::string& message);
bool anyBenchmarkFailed();

// Every case reports the same counters (Google Benchmark's CSV wants them in every row): the
// round trips and the bytes sent and received, per iteration.
void reportTraffic(benchmark::State& state, double roundTrips, double bytesSent,
                   double bytesReceived);
// The same for what crossed a kernel's channel between two readings.
void reportTraffic(benchmark::State& state, const ProcessKernel::Traffic& before,
                   const ProcessKernel::Traffic& after);

// The kernel's options with the answer spin of a case's argument (microseconds): the cases
// that wait for answers run with the default spin and with none.
ProcessKernel::Options optionsWithSpin(const benchmark::State& state);

// The number of loop turns of the debug-overhead program: `--turns=N` on the command line.
long overheadTurns();

}  // namespace orl::bench
