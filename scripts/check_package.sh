#!/usr/bin/env bash
# Installs the library built by the default preset into a temporary prefix, then builds and runs
# a tiny consumer against the installed tree only (find_package(orldapi), orldapi::orldapi, the
# shared library). Also checks that orldapi.h includes every header that declares public names.
set -euo pipefail
cd "$(dirname "$0")/.."

missing=0
while IFS= read -r header; do
    name="${header#./}"
    [ "${name}" = "orldapi/orldapi.h" ] && continue
    if ! grep -q "#include \"${name}\"" orldapi/orldapi.h; then
        echo "orldapi/orldapi.h does not include ${name}"
        missing=1
    fi
done < <(grep -rl --include='*.h' 'ORLDAPI_API' orldapi | grep -v '^orldapi/core/export.h$' | sort)
[ "${missing}" -eq 0 ]

work="$(mktemp -d)"
trap 'rm -rf "${work}"' EXIT
cmake --install build/default --prefix "${work}/prefix" >/dev/null
test -f "${work}/prefix/include/orldapi/orldapi.h"
test -f "${work}/prefix/lib/cmake/orldapi/orldapiConfig.cmake" ||
    test -f "${work}/prefix/lib64/cmake/orldapi/orldapiConfig.cmake" ||
    ls "${work}"/prefix/lib/*/cmake/orldapi/orldapiConfig.cmake >/dev/null

cmake -S tests/package/consumer -B "${work}/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_PREFIX_PATH="${work}/prefix" >/dev/null
cmake --build "${work}/build" >/dev/null
# The consumer must run on the installed shared library, not on a copy from the build tree.
# (ldd's output is taken whole first: grep -q would stop reading early, and with pipefail
# the pipe's broken write would fail the check at random.)
libraries="$(ldd "${work}/build/orldapi_consumer")"
grep -q "${work}/prefix/.*liborldapi\.so" <<<"${libraries}"
"${work}/build/orldapi_consumer"
