#!/usr/bin/env bash
# Runs one golden transcript: `orldbg --batch -x NAME.orldbg PROGRAM` in a fresh folder, with
# the program named by the command file's "# program: NAME.tvx" line ("none": no program),
# and compares what it wrote with NAME.out.
#   run_transcript.sh ORLDBG PROGRAMS_FOLDER COMMANDS [PROGRAM EXPECTED]
# PROGRAM and EXPECTED, when given, stand for the "# program:" line and NAME.out. Paths of the programs folder read "<programs>",
# and the memory view's numbers "<number>", so that the transcript is the same everywhere.
# ORLDBG_UPDATE_TRANSCRIPTS=1 writes the .out files instead.
set -euo pipefail
orldbg="$1"
programs="$2"
commands="$(cd "$(dirname "$3")" && pwd)/$(basename "$3")"
expected="${5:-${commands%.orldbg}.out}"
program="${4:-$(sed -n 's/^# program: *//p' "${commands}" | head -n 1)}"
work="$(mktemp -d)"
trap 'rm -rf "${work}"' EXIT
cd "${work}"
arguments=()
if [ "${program}" != "none" ]; then arguments+=("${programs}/${program}"); fi
status=0
actual="$("${orldbg}" --batch -x "${commands}" "${arguments[@]}" 2>&1 < /dev/null)" || status=$?
actual="$(printf '%s\n' "${actual}" "(exit status ${status})" |
    sed -e "s#${programs}/#<programs>/#g" \
        -e 's/^\(Total virtual memory\|Avail\. virtual memory\|Total RAM\|Avail\. RAM\|Reserved memory\|Avail\. reserved memory\|Committed memory\|Used \# of handles\) = .*/\1 = <number>/')"
if [ -n "${ORLDBG_UPDATE_TRANSCRIPTS:-}" ]; then
    printf '%s\n' "${actual}" > "${expected}"
    exit 0
fi
diff -u "${expected}" <(printf '%s\n' "${actual}")
