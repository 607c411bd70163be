#!/usr/bin/env bash
# Builds the library alone with the release preset (GoogleTest and Google Benchmark hidden from
# CMake, so the build shows it needs neither), installs it into a temporary prefix, then builds
# and runs a tiny consumer against the installed tree only (find_package(orldapi),
# orldapi::orldapi, the shared library). Also checks that orldapi.h includes every header that
# declares public names, that the consumer calls something from every installed header, and
# that every function an installed header declares is exported by the shared library.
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

jobs="$(nproc 2>/dev/null || echo 2)"
cmake --preset release --no-warn-unused-cli -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >/dev/null
cmake --build --preset release -j "${jobs}" >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "${work}"' EXIT
prefix="${work}/prefix"
cmake --install build/release --prefix "${prefix}" >/dev/null
test -f "${prefix}/include/orldapi/orldapi.h"
test -f "${prefix}/lib/cmake/orldapi/orldapiConfig.cmake" ||
    test -f "${prefix}/lib64/cmake/orldapi/orldapiConfig.cmake" ||
    ls "${prefix}"/lib/*/cmake/orldapi/orldapiConfig.cmake >/dev/null

# The consumer names, in its checks, exactly the headers that were installed.
installed="$(cd "${prefix}/include" && find orldapi -name '*.h' | sort)"
called="$(grep -o 'check("orldapi/[^"]*\.h"' tests/package/consumer/consumer.cpp |
    sed 's/^check("//; s/"$//' | sort -u)"
if [ "${installed}" != "${called}" ]; then
    echo "the consumer does not call something from exactly the installed headers:"
    diff <(echo "${installed}") <(echo "${called}") || true
    exit 1
fi

# Every function an installed header declares at namespace scope (not inline, not a template)
# must be exported: a consumer that calls it would not link otherwise. A name is checked by
# its count: as many exported overloads as the headers declare.
library="$(find "${prefix}" -name 'liborldapi.so' | head -n 1)"
# One line per exported function (overloads apart), its qualified name; "[abi:...]" tags
# may follow the name.
exported="$(nm -DC --defined-only "${library}" | cut -d' ' -f3- | sort -u |
    sed -n 's/^\(orl::[A-Za-z_][A-Za-z0-9_]*\)[[(].*/\1/p')"
declared="$(for header in ${installed}; do
    awk '
        /^template/ { template = 1; next }
        /^[A-Za-z]/ && /\(/ && !/^(inline|constexpr|using|typedef|static_assert|namespace|class|struct|enum|ORL_|extern)/ {
            if (!template && match($0, /[A-Za-z_][A-Za-z0-9_]*\(/))
                print FILENAME " " substr($0, RSTART, RLENGTH - 1)
        }
        { template = 0 }' "${prefix}/include/${header}"
done)"
unexported=0
for name in $(awk '{ print $2 }' <<<"${declared}" | sort -u); do
    wanted="$(awk -v n="${name}" '$2 == n' <<<"${declared}" | wc -l)"
    have="$(grep -cx "orl::${name}" <<<"${exported}" || true)"
    [ "${have}" -ge "${wanted}" ] && continue
    echo "installed headers declare ${name} ${wanted} time(s); the shared library exports ${have}:"
    awk -v n="${name}" '$2 == n { print "    " $1 }' <<<"${declared}" | sed "s|${prefix}/include/||"
    unexported=1
done
[ "${unexported}" -eq 0 ]

cmake -S tests/package/consumer -B "${work}/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_PREFIX_PATH="${prefix}" >/dev/null
cmake --build "${work}/build" >/dev/null
# The consumer must run on the installed shared library, not on a copy from the build tree.
# (ldd's output is taken whole first: grep -q would stop reading early, and with pipefail
# the pipe's broken write would fail the check at random.)
libraries="$(ldd "${work}/build/orldapi_consumer")"
grep -q "${prefix}/.*liborldapi\.so" <<<"${libraries}"
"${work}/build/orldapi_consumer"
