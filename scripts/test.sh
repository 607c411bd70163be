#!/usr/bin/env bash
# Installs what the machine lacks first (scripts/setup.sh: apt-get, with sudo when not root).
# Builds the library and runs the whole test suite in every configuration:
# g++ (normal), clang (normal) and g++ with AddressSanitizer + UndefinedBehaviorSanitizer.
# After the g++ build, the Debug Adapter tests (mocha, tests/dap) drive its orldbg --dap.
# Then the Tervix runtime's thread tests (unit tests and golden thread programs) and the debug
# agent's thread tests under ThreadSanitizer, building only `tervix`, `tervix_tests` and
# `agent_tests` in the tsan preset.
# Then builds the library alone (release preset), installs it and builds a consumer against the
# installed package, and runs every fuzz target for a short time (FUZZ_SECONDS each, default 5).
# Fails on any build error, warning, test failure, sanitizer report or fuzz finding. With
# CI=true (as .ci/run sets it) a test whose tool is missing fails instead of skipping.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh

jobs="$(nproc 2>/dev/null || echo 2)"
for preset in default clang sanitize; do
    echo "=== ${preset}: configure and build"
    cmake --preset "${preset}" >/dev/null
    cmake --build --preset "${preset}" -j "${jobs}"
    echo "=== ${preset}: tests"
    ctest --preset "${preset}" -j "${jobs}" --timeout 300
    if [ "${preset}" = default ]; then
        echo "=== default: orldbg --dap driven by a Debug Adapter Protocol client (tests/dap)"
        orldbg="${PWD}/build/default/tools/orldbg/orldbg"
        # An orldbg built without nlohmann-json refuses --dap: say so once, not in every
        # test's timeout. With --dap and nothing on its input the server ends at once.
        if ! timeout 20 "${orldbg}" --dap </dev/null >/dev/null 2>&1; then
            echo "test.sh: ${orldbg} has no --dap (built without nlohmann-json," \
                "Debian's nlohmann-json3-dev, which scripts/setup.sh installs)" >&2
            exit 1
        fi
        (cd tests/dap && npm ci --no-audit --no-fund --loglevel=error &&
            ORLDBG="${orldbg}" npx --no-install mocha)
    fi
done
echo "=== tsan: the Tervix thread tests under ThreadSanitizer"
cmake --preset tsan >/dev/null
cmake --build build/tsan -j "${jobs}" --target tervix tervix_tests agent_tests
# A report makes the process (the test binary, or a `tervix` it runs) exit with an error.
TSAN_OPTIONS="halt_on_error=1 ${TSAN_OPTIONS:-}" \
    build/tsan/tests/tervix_tests --gtest_filter='Threads.*:*/threads_*'
# The debug agent with several threads: built debuggees stopped in workers, focused, disabled,
# stopped while all wait, ended while held; and a session used from two threads. A report in a
# debuggee fails its test (the fixture reads the debuggee's standard error); no sleep at each
# debuggee's exit.
TSAN_OPTIONS="halt_on_error=1 atexit_sleep_ms=0 ${TSAN_OPTIONS:-}" \
    build/tsan/tests/agent_tests --gtest_filter='Threads.*:SessionThreads.*'
echo "=== package: build the library alone, install it, then build and run a consumer against it"
./scripts/check_package.sh
./scripts/fuzz.sh "${FUZZ_SECONDS:-5}"
echo "=== all configurations passed"
