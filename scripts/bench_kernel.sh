#!/usr/bin/env bash
# The process kernel's benchmarks (bench/kernel) against real Tervix programs: builds them
# (preset "bench", Release), runs every case in one run with the repetitions interleaved, and
# prints the ratios against the targets:
#   one kernel call         _DBGGETCURRENTTHREAD (the agent answers) and _DBGRUNSTATE (the
#                           kernel answers) against a raw socket-pair round trip of the same
#                           size to a process that only answers: at most 2x
#   a typical stop          go to a breakpoint 30 frames deep, then the breakpoint processed,
#                           100 locals, 20 watches, 4 threads and the call stack refreshed,
#                           against as many raw round trips of its average size: at most 2x
#   debug overhead          a program run under the kernel with 10 breakpoints on lines it
#                           never reaches against the same executable run plainly: at most 1.15x
#
#   BENCH_REPETITIONS  repetitions of every case, interleaved; the fastest counts (default 7)
#   BENCH_MIN_TIME     minimum seconds per repetition (default 0.2)
#   BENCH_TURNS        loop turns of the overhead program (default 10000000, about 0.4 s)
#   BENCH_BUILD_DIR    the build directory (default build/bench, the preset's own)
#
# Times are wall-clock (the debuggee is another process); ratios come from one run, so they
# hold on any machine. The raw rows land in BENCH_BUILD_DIR/kernel_results.csv.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs="$(nproc 2>/dev/null || echo 2)"
repetitions="${BENCH_REPETITIONS:-7}"
min_time="${BENCH_MIN_TIME:-0.2}"
turns="${BENCH_TURNS:-10000000}"
build="${BENCH_BUILD_DIR:-build/bench}"

echo "=== bench-kernel: configure and build (Release) in ${build}" >&2
cmake --preset bench -B "${build}" >/dev/null
mkdir -p "${build}"
if ! cmake --build "${build}" --target kernel_bench -j "${jobs}" >"${build}/kernel_build.log" 2>&1; then
    cat "${build}/kernel_build.log" >&2
    exit 1
fi

results="${build}/kernel_results.csv"
echo "=== bench-kernel: ${repetitions} repetitions of every case" >&2
"${build}/bench/kernel_bench" --turns="${turns}" --benchmark_repetitions="${repetitions}" \
    --benchmark_report_aggregates_only=true --benchmark_enable_random_interleaving=true \
    --benchmark_min_time="${min_time}" --benchmark_format=csv >"${results}" \
    2>"${build}/kernel_run.log" || {
    cat "${build}/kernel_run.log" >&2
    echo "a case failed: ${results}" >&2
    exit 1
}

awk -F, '
    # Google Benchmark CSV: name,iterations,real_time,cpu_time,time_unit,... counters last.
    NR == 1 { for (i = 1; i <= NF; i++) { gsub(/"/, "", $i); column[$i] = i }; next }
    {
        name = $1; gsub(/"/, "", name)
        if (name !~ /_min$/) next
        sub(/\/real_time_min$/, "", name); sub(/_min$/, "", name)
        # Cases run with the default answer spin of the kernel and with none (spin_us:0).
        if (name ~ /\/spin_us:0$/) sub(/\/spin_us:0$/, "/nospin", name)
        else sub(/\/spin_us:[0-9]+$/, "", name)
        unit = $(column["time_unit"]); scale = 1
        if (unit == "us") scale = 1e3; else if (unit == "ms") scale = 1e6; else if (unit == "s") scale = 1e9
        ns[name] = $(column["real_time"]) * scale
        if ("round_trips" in column) trips[name] = $(column["round_trips"])
    }
    function shown(t) {
        if (t >= 1e6) return sprintf("%.2f ms", t / 1e6)
        if (t >= 1e3) return sprintf("%.1f us", t / 1e3)
        return sprintf("%.0f ns", t)
    }
    function verdict(ratio, target) { return ratio <= target ? "met" : "NOT met" }
    function row(what, a, b, target,    ratio) {
        if (!(a in ns) || !(b in ns) || ns[b] <= 0) {
            printf "%-34s not measured\n", what; missing = 1; return
        }
        ratio = ns[a] / ns[b]
        printf "%-34s %11s against %11s  ratio %5.2f", what, shown(ns[a]), shown(ns[b]), ratio
        if (target > 0) printf "  target %.2f: %s", target, verdict(ratio, target)
        printf "\n"
    }
    END {
        print "Process kernel speed (fastest of the repetitions, wall clock)\n"
        call = "BM_KernelCall_CurrentThread"
        stop = "BM_TypicalStop"
        row("call _DBGGETCURRENTTHREAD", call, "BM_RawRoundTrip_Call", 2)
        row("  the same without answer spin", call "/nospin", "BM_RawRoundTrip_Call", 0)
        row("call _DBGRUNSTATE (kernel only)", "BM_KernelCall_RunState", "BM_RawRoundTrip_Call", 2)
        row("typical stop (go and refresh)", stop, "BM_RawRoundTrips_TypicalStop", 2)
        row("  the same without answer spin", stop "/nospin", "BM_RawRoundTrips_TypicalStop", 0)
        row("  its refresh alone", "BM_TypicalStopRefreshOnly", "BM_RawRoundTrips_TypicalStop", 0)
        if (stop in trips)
            printf "  round trips per stop: %.1f (the refresh alone %.1f)\n", trips[stop],
                trips["BM_TypicalStopRefreshOnly"]
        row("debug overhead (10 breakpoints)", "BM_DebuggedRun", "BM_PlainRun", 1.15)
        if (missing) exit 1
    }' "${results}"
