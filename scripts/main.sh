#!/usr/bin/env bash
# Builds the library and runs the main example program.
set -euo pipefail
cd "$(dirname "$0")/.."
# One line on stderr before the quiet build, so the wait is explained and stdout stays the
# example's own output.
echo "main.sh: building the library and the typical_stop example (preset default, build/default) ..." >&2
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc 2>/dev/null || echo 2)" --target typical_stop >/dev/null
exec ./build/default/examples/typical_stop "$@"
