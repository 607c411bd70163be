#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer + UndefinedBehaviorSanitizer) and
# runs each one for a bounded time, starting from its seed corpus under tests/fuzz/corpus.
#   scripts/fuzz.sh [seconds per target, default 5] [target ...]
# Extra libFuzzer options may be given in FUZZ_FLAGS (for example FUZZ_FLAGS=-runs=10000000).
# New inputs go to a scratch directory, never into the seed corpus; a crashing input is kept
# under build/fuzz/artifacts. Fails when any target reports a crash, a broken invariant or a hang.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-5}"
shift || true
jobs="$(nproc 2>/dev/null || echo 2)"

echo "=== fuzz: configure and build"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${jobs}"

bin=build/fuzz/tests/fuzz
artifacts=build/fuzz/artifacts
mkdir -p "${artifacts}"
if [ "$#" -gt 0 ]; then
    targets=("$@")
else
    targets=()
    for path in "${bin}"/fuzz_*; do
        [ -x "${path}" ] && targets+=("$(basename "${path}")")
    done
fi

scratch="$(mktemp -d)"
trap 'rm -rf "${scratch}"' EXIT
failed=()
for target in "${targets[@]}"; do
    echo "=== fuzz: ${target} for ${seconds}s"
    dict=()
    [ -f "tests/fuzz/dict/${target}.dict" ] && dict=(-dict="tests/fuzz/dict/${target}.dict")
    mkdir -p "${scratch}/${target}"
    # shellcheck disable=SC2086
    if ! "${bin}/${target}" -max_total_time="${seconds}" -timeout=10 -print_final_stats=1 \
        -artifact_prefix="${artifacts}/${target}-" "${dict[@]}" ${FUZZ_FLAGS:-} \
        "${scratch}/${target}" "tests/fuzz/corpus/${target}" >"${scratch}/${target}.log" 2>&1; then
        tail -n 40 "${scratch}/${target}.log"
        failed+=("${target}")
    else
        grep -E '^(Done|stat::number_of_executed_units)' "${scratch}/${target}.log" || true
    fi
done

if [ "${#failed[@]}" -gt 0 ]; then
    echo "=== fuzz: FAILED: ${failed[*]} (inputs under ${artifacts})"
    exit 1
fi
echo "=== fuzz: all targets passed"
