#!/usr/bin/env bash
# The Debug Adapter benchmark: orldbg --dap against Debian's debugpy on the same scenario
# (bench/dap/bench.js says what is timed). Installs python3-debugpy and nodejs from Debian
# when missing, builds orldbg and tervix in Release (build/bench-dap), installs the client
# library with `npm ci` in tests/dap, and prints the figures with their ratios.
#   ./bench/dap/run.sh                          the full run
#   ./bench/dap/run.sh --smoke ORLDBG TERVIX    both adapters through a tiny scenario, once
set -euo pipefail
cd "$(dirname "$0")/../.."

missing=()
for package in python3-debugpy nodejs npm; do
    if [ "${package}" = npm ] && command -v npm >/dev/null; then continue; fi
    if [ "${package}" = nodejs ] && command -v node >/dev/null; then continue; fi
    status="$(dpkg-query -W -f='${Status}' "${package}" 2>/dev/null || true)"
    [ "${status}" = "install ok installed" ] || missing+=("${package}")
done
if ((${#missing[@]})); then
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    export DEBIAN_FRONTEND=noninteractive
    ${SUDO} apt-get update -q
    ${SUDO} apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
[ -d tests/dap/node_modules ] || (cd tests/dap && npm ci --no-audit --no-fund >/dev/null)

if [ "${1:-}" = "--smoke" ]; then
    out="$(mktemp -d)"
    trap 'rm -rf "${out}"' EXIT
    node bench/dap/bench.js "$2" "$3" "${out}" --smoke
    exit 0
fi
cmake -S . -B build/bench-dap -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
if ! cmake --build build/bench-dap -j "$(nproc 2>/dev/null || echo 2)" --target orldbg tervix \
    >build/bench-dap/build.log 2>&1; then
    tail -40 build/bench-dap/build.log
    exit 1
fi
node bench/dap/bench.js build/bench-dap/tools/orldbg/orldbg build/bench-dap/tools/tervix/tervix \
    build/bench-dap/dap
