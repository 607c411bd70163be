// Debug overhead: bench/kernel/programs/work.tvx run to its end under the process kernel with
// ten breakpoints on lines it never reaches (load, breakpoints, go, unload), against the same
// executable started plainly and waited for. Both start a process and drop its output.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "kernel_bench_support.h"

namespace orl::bench {
namespace {

constexpr int kFirstUnreachedLine = 20;  // the ten lines of Unused()
constexpr int kUnreachedLines = 10;

// The program run plainly to its end; its exit status, -1 when it could not start.
int runPlainly(const std::string& program, long turns) {
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> argv{program, std::to_string(turns)};
    std::vector<char*> pointers{argv[0].data(), argv[1].data(), nullptr};
    pid_t pid = -1;
    const int failed =
        ::posix_spawn(&pid, program.c_str(), &actions, nullptr, pointers.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    if (failed) return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_PlainRun(benchmark::State& state) {
    const long turns = overheadTurns();
    for (auto _ : state)
        if (runPlainly(benchProgram("work"), turns) != 0)
            return failBenchmark(state, "the program failed");
    reportTraffic(state, 0, 0, 0);
}

void BM_DebuggedRun(benchmark::State& state) {
    const long turns = overheadTurns();
    const std::string source = benchSource("work");
    ProcessKernel::Traffic traffic;
    for (auto _ : state) {
        DebuggedProgram program;
        if (!program.load(benchProgram("work"), Value::array({std::to_string(turns)})))
            return failBenchmark(state, "no load");
        for (int line = kFirstUnreachedLine; line < kFirstUnreachedLine + kUnreachedLines; ++line)
            if (program.session->setBreakpoint(source, line) != Value(true))
                return failBenchmark(state, "a breakpoint was refused");
        if (program.session->go() != Value(true) || program.session->isRunning() != Value(0) ||
            program.session->getExitCode() != Value(0))
            return failBenchmark(state, "the program did not run to its end");
        const ProcessKernel::Traffic run = program.kernel->channelTraffic();
        traffic.framesReceived += run.framesReceived;
        traffic.bytesSent += run.bytesSent;
        traffic.bytesReceived += run.bytesReceived;
    }
    reportTraffic(state, static_cast<double>(traffic.framesReceived),
                  static_cast<double>(traffic.bytesSent),
                  static_cast<double>(traffic.bytesReceived));
}

BENCHMARK(BM_PlainRun)->UseRealTime()->Unit(benchmark::kMillisecond)->Apply(reportFastest);
BENCHMARK(BM_DebuggedRun)->UseRealTime()->Unit(benchmark::kMillisecond)->Apply(reportFastest);

}  // namespace
}  // namespace orl::bench
