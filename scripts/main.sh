#!/usr/bin/env bash
# The main job: installs what the build lacks (scripts/setup.sh main), builds everything (preset
# default, build/default), then debugs the example program examples/invoice.tvx with orldbg,
# running the session of examples/invoice.orldbg:
#     ./scripts/main.sh
# With a program, starts an interactive orldbg session on it instead (options and program
# arguments as orldbg takes them):
#     ./scripts/main.sh program.tvx [-- arguments]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# What the build needs and the machine lacks is installed first (apt-get, sudo when not root);
# its messages go to stderr, so stdout stays the session's own output.
"${root}/scripts/setup.sh" main
# One line on stderr before the quiet build, so the wait is explained and stdout stays the
# session's own output.
echo "main.sh: building everything (preset default, build/default) ..." >&2
(cd "${root}" && cmake --preset default >/dev/null &&
    cmake --build --preset default -j "$(nproc 2>/dev/null || echo 2)" >/dev/null)
orldbg="${root}/build/default/tools/orldbg/orldbg"
if [ "$#" -gt 0 ]; then
    exec "${orldbg}" "$@"
fi
# The session runs in a folder of its own: the program's runtime error leaves ORLERROR.LOG
# in the current folder.
work="$(mktemp -d)"
trap 'rm -rf "${work}"' EXIT
cd "${work}"
"${orldbg}" --batch -x "${root}/examples/invoice.orldbg" "${root}/examples/invoice.tvx"
