#!/usr/bin/env bash
# Checks that every code snippet of the README's API tour is quoted exactly from the compiled
# and tested tour (tests/scenario/readme_tour_test.cpp): a README block marked
# "<!-- readme:NAME -->" must equal the lines between "// [readme:NAME]" and "// [/readme]"
# there, with their common indentation removed. Every snippet of the tour must be quoted.
set -euo pipefail
cd "$(dirname "$0")/.."
tour=tests/scenario/readme_tour_test.cpp
readme=README.md

# The snippet NAME of the tour, dedented.
snippet() {
    awk -v name="$1" '
        $0 ~ "// \\[readme:" name "\\]$" { inside = 1; next }
        inside && $0 ~ "// \\[/readme\\]$" { inside = 0; exit }
        inside { lines[n++] = $0 }
        END {
            indent = -1
            for (i = 0; i < n; i++) {
                if (lines[i] ~ /^[ ]*$/) continue
                match(lines[i], /^ */)
                if (indent < 0 || RLENGTH < indent) indent = RLENGTH
            }
            for (i = 0; i < n; i++) print substr(lines[i], indent + 1)
        }' "${tour}"
}

# The README block marked NAME.
quoted() {
    awk -v name="$1" '
        $0 == "<!-- readme:" name " -->" { marked = 1; next }
        marked && $0 == "```cpp" { inside = 1; marked = 0; next }
        inside && $0 == "```" { exit }
        inside { print }' "${readme}"
}

status=0
names="$(sed -n 's|^ *// \[readme:\([a-z_]*\)\]$|\1|p' "${tour}")"
[ -n "${names}" ] || { echo "no snippets found in ${tour}"; exit 1; }
for name in ${names}; do
    if ! grep -qx "<!-- readme:${name} -->" "${readme}"; then
        echo "README.md does not quote the snippet ${name}"
        status=1
    elif ! diff <(snippet "${name}") <(quoted "${name}") >/dev/null; then
        echo "README.md quotes the snippet ${name} differently from ${tour}:"
        diff <(snippet "${name}") <(quoted "${name}") || true
        status=1
    fi
done
for name in $(sed -n 's|^<!-- readme:\([a-z_]*\) -->$|\1|p' "${readme}"); do
    grep -q "// \[readme:${name}\]$" "${tour}" || {
        echo "README.md quotes a snippet ${name} that the tour does not have"
        status=1
    }
done
exit "${status}"
