// A typical stop of a real program through the process kernel: bench/kernel/programs/stop.tvx
// stands at a breakpoint 30 frames deep with 100 locals and 4 threads, and at each stop the
// front end refreshes what it shows: the breakpoint processed, the locals list with the display
// text of every local, 20 watches, the thread list and the call stack. Measured: a whole stop
// (go to the breakpoint's next hit, then the refresh), the refresh alone, and as many raw round
// trips as the stop takes, of its average request and answer size.
#include <benchmark/benchmark.h>

#include <string>

#include "kernel_bench_support.h"
#include "orldapi/context/call_stack_list.h"
#include "orldapi/context/thread_list.h"
#include "orldapi/items/expression_list.h"
#include "orldapi/items/variable_list.h"

namespace orl::bench {
namespace {

constexpr int kBreakpointLine = 39;  // nTurn := nTurn + 1 in Hold()

const char* const kWatches[] = {"n1 + n2",   "nTurn * 2",    "Len(c61)",    "a91[2]",
                                "DToS(d96)", "l86 .OR. l87", "Upper(c62)",  "n10 / 3",
                                "Len(a92)",  "n20 - n19",    "c63 + c64",   "Str(n30, 6)",
                                "n40 % 7",   "!l88",         "a93[1] * n5", "Left(c65, 4)",
                                "Year(d97)", "n50 * n51",    "ProcName(1)", "nTurn > 0"};

class TypicalStop {
public:
    explicit TypicalStop(ProcessKernel::Options options = {}) : program_(options) {
        if (!program_.load(benchProgram("stop"))) return;
        DebugAPI& session = *program_.session;
        if (session.setBreakpoint(benchSource("stop"), kBreakpointLine) != Value(true)) return;
        if (session.go() != Value(true) || session.getCurrentLine() != Value(kBreakpointLine))
            return;
        locals_ = DBGADAPTEDVARLIST().New(program_.session);
        locals_->add("*", ST_LOCAL);
        watches_ = DBGEXPRESSIONLIST().New(program_.session);
        for (const char* watch : kWatches) watches_->add(watch, watch);
        threads_ = DBGTHREADLIST().New(program_.session);
        callStack_ = DBGCALLSTACKLIST().New(program_.session);
        ready_ = refresh() && locals_->count() == 100 && callStack_->count() == 30 &&
                 threads_->count() == 4;
    }
    ~TypicalStop() {
        for (const auto& list : {std::static_pointer_cast<DBGList>(locals_),
                                 std::static_pointer_cast<DBGList>(watches_),
                                 std::static_pointer_cast<DBGList>(threads_),
                                 std::static_pointer_cast<DBGList>(callStack_)})
            if (list) list->destroy();
    }
    TypicalStop(const TypicalStop&) = delete;
    TypicalStop& operator=(const TypicalStop&) = delete;

    bool ready() const { return ready_; }
    std::uint64_t roundTrips() const { return program_.roundTrips(); }
    ProcessKernel::Traffic traffic() const { return program_.kernel->channelTraffic(); }

    // Runs to the breakpoint's next hit and refreshes every view.
    bool stop() {
        return program_.session->go() == Value(true) &&
               program_.session->getCurrentLine() == Value(kBreakpointLine) && refresh();
    }

    // What a front end does at a stop before it shows it.
    bool refresh() {
        bool stayStopped = false;
        program_.session->ProcessUserBreakpoint(stayStopped);
        Value changes = Value::array();
        locals_->refresh(changes);
        for (const VariablePtr& local : locals_->getVariables())
            benchmark::DoNotOptimize(local->getValueStr());
        Value watchChanges = Value::array();
        watches_->refresh(watchChanges);
        threads_->refresh();
        callStack_->refresh();
        return stayStopped;
    }

private:
    DebuggedProgram program_;
    std::shared_ptr<DBGVariableList> locals_;
    std::shared_ptr<DbgExpressionList> watches_;
    std::shared_ptr<DBGThreadList> threads_;
    std::shared_ptr<DBGCallstackList> callStack_;
    bool ready_ = false;
};

void BM_TypicalStop(benchmark::State& state) {
    TypicalStop stop(optionsWithSpin(state));
    if (!stop.ready()) return failBenchmark(state, "the program did not stop as expected");
    const ProcessKernel::Traffic before = stop.traffic();
    for (auto _ : state)
        if (!stop.stop()) return failBenchmark(state, "a stop went wrong");
    reportTraffic(state, before, stop.traffic());
}

void BM_TypicalStopRefreshOnly(benchmark::State& state) {
    TypicalStop stop;
    if (!stop.ready()) return failBenchmark(state, "the program did not stop as expected");
    const ProcessKernel::Traffic before = stop.traffic();
    for (auto _ : state)
        if (!stop.refresh()) return failBenchmark(state, "a refresh went wrong");
    reportTraffic(state, before, stop.traffic());
}

// The round trips of one whole stop and their average sizes, measured once (at the second
// stop: the first fills the lists).
struct StopTraffic {
    std::uint64_t roundTrips = 0;
    std::size_t requestBytes = 0;
    std::size_t answerBytes = 0;
};

StopTraffic oneStopTraffic() {
    static const StopTraffic measured = [] {
        TypicalStop stop;
        if (!stop.ready() || !stop.stop()) return StopTraffic{};
        const ProcessKernel::Traffic before = stop.traffic();
        if (!stop.stop()) return StopTraffic{};
        const ProcessKernel::Traffic after = stop.traffic();
        const std::uint64_t trips = after.framesReceived - before.framesReceived;
        if (trips == 0) return StopTraffic{};
        return StopTraffic{trips, (after.bytesSent - before.bytesSent) / trips,
                           (after.bytesReceived - before.bytesReceived) / trips};
    }();
    return measured;
}

void BM_RawRoundTrips_TypicalStop(benchmark::State& state) {
    const StopTraffic traffic = oneStopTraffic();
    if (traffic.roundTrips == 0) return failBenchmark(state, "no stop measured");
    RawRoundTrip raw(traffic.requestBytes, traffic.answerBytes);
    if (!raw.started()) return failBenchmark(state, "no echo process");
    for (auto _ : state)
        for (std::uint64_t trip = 0; trip < traffic.roundTrips; ++trip)
            if (!raw.once()) return failBenchmark(state, "the echo process went away");
    const auto trips = static_cast<double>(state.iterations() * traffic.roundTrips);
    reportTraffic(state, trips, trips * static_cast<double>(traffic.requestBytes),
                  trips * static_cast<double>(traffic.answerBytes));
}

BENCHMARK(BM_TypicalStop)
    ->ArgName("spin_us")
    ->Arg(ProcessKernel::Options{}.answerSpin.count())
    ->Arg(0)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond)
    ->Apply(reportFastest);
BENCHMARK(BM_TypicalStopRefreshOnly)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond)
    ->Apply(reportFastest);
BENCHMARK(BM_RawRoundTrips_TypicalStop)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond)
    ->Apply(reportFastest);

}  // namespace
}  // namespace orl::bench
