#!/usr/bin/env bash
# Builds the benchmarks (preset "bench", Release) and runs them against the null kernel, then
# prints the table of measured ratios against the library's performance targets. Ratios come
# from one run, so they hold on any machine; the absolute times are in build/bench/results.csv.
#   BENCH_REPETITIONS  repetitions of every case, interleaved; the fastest counts (default 7)
#   BENCH_MIN_TIME     minimum seconds per repetition (default 0.2)
#   BENCH_FILTER       regular expression of the cases to run (default: all)
set -euo pipefail
cd "$(dirname "$0")/.."

jobs="$(nproc 2>/dev/null || echo 2)"
repetitions="${BENCH_REPETITIONS:-7}"
min_time="${BENCH_MIN_TIME:-0.2}"
filter="${BENCH_FILTER:-.}"

echo "=== bench: configure and build (Release)" >&2
cmake --preset bench >/dev/null
mkdir -p build/bench
if ! cmake --build --preset bench -j "${jobs}" >build/bench/build.log 2>&1; then
    cat build/bench/build.log >&2
    exit 1
fi

results=build/bench/results.csv
log=build/bench/run.log
: >"${results}"
: >"${log}"
for program in variable_list_bench array_bench record_bench call_stack_bench typical_stop_bench; do
    echo "=== bench: ${program}" >&2
    "build/bench/bench/${program}" --benchmark_filter="${filter}" \
        --benchmark_repetitions="${repetitions}" --benchmark_report_aggregates_only=true \
        --benchmark_enable_random_interleaving=true --benchmark_min_time="${min_time}" \
        --benchmark_format=csv >>"${results}" 2>>"${log}"
done

awk -f scripts/bench_table.awk "${results}"
