#!/usr/bin/env bash
# Builds the library and runs the whole test suite in every configuration:
# g++ (normal), clang (normal) and g++ with AddressSanitizer + UndefinedBehaviorSanitizer.
# Then builds the library alone (release preset), installs it and builds a consumer against the
# installed package, and runs every fuzz target for a short time (FUZZ_SECONDS each, default 5).
# Fails on any build error, warning, test failure, sanitizer report or fuzz finding.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs="$(nproc 2>/dev/null || echo 2)"
for preset in default clang sanitize; do
    echo "=== ${preset}: configure and build"
    cmake --preset "${preset}" >/dev/null
    cmake --build --preset "${preset}" -j "${jobs}"
    echo "=== ${preset}: tests"
    ctest --preset "${preset}" -j "${jobs}" --timeout 300
done
echo "=== package: build the library alone, install it, then build and run a consumer against it"
./scripts/check_package.sh
./scripts/fuzz.sh "${FUZZ_SECONDS:-5}"
echo "=== all configurations passed"
