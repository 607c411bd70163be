#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks for the project's commands, with apt-get (through
# sudo when not run as root); a machine that has everything installs nothing.
#     ./scripts/setup.sh        everything the tests need (./scripts/test.sh, .ci/run)
#     ./scripts/setup.sh main   only what the main job needs (./scripts/main.sh)
# The main job builds the default preset (the library, the runtime, orldbg with its prompt and
# its DAP server, the tests and the benchmarks). The tests add clang with its sanitizer and
# fuzzer runtime, python3 with dbfread for the third-party table check, and node with npm for
# the DAP tests (a node and an npm from any source are kept).
set -euo pipefail

packages=(cmake ninja-build g++ googletest libgtest-dev libgmock-dev libbenchmark-dev libedit-dev
    nlohmann-json3-dev)
whole=1
case "${1:-}" in
main) whole=0 ;;
"") packages+=(clang python3 python3-dbfread) ;;
*)
    echo "usage: scripts/setup.sh [main]" >&2
    exit 2
    ;;
esac

installed() {
    [ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null || true)" = "install ok installed" ]
}

if ! command -v apt-get >/dev/null || ! command -v dpkg-query >/dev/null; then
    echo "setup: not a Debian machine (no apt-get); install these yourself: ${packages[*]}" >&2
    exit 0
fi
SUDO=()
[ "$(id -u)" -eq 0 ] || SUDO=(sudo)
updated=0
install() {
    ((${#@})) || return 0
    if ((${#SUDO[@]})) && ! command -v sudo >/dev/null; then
        echo "setup: missing $*, and not root without sudo: cannot install them" >&2
        exit 1
    fi
    echo "setup: installing $*" >&2
    export DEBIAN_FRONTEND=noninteractive
    if [ "${updated}" -eq 0 ]; then
        "${SUDO[@]}" apt-get update -q >&2
        updated=1
    fi
    "${SUDO[@]}" apt-get install -y -q --no-install-recommends "$@" >&2
}

missing=()
for package in "${packages[@]}"; do
    installed "${package}" || missing+=("${package}")
done
if ((whole)); then
    command -v node >/dev/null || missing+=(nodejs)
    command -v npm >/dev/null || missing+=(npm)
fi
install "${missing[@]}"

# The sanitizer and libFuzzer runtime of the clang that is installed (its version is clang's).
if ((whole)); then
    major="$(clang --version | sed -n 's/.*clang version \([0-9][0-9]*\).*/\1/p' | head -n 1)"
    installed "libclang-rt-${major}-dev" || install "libclang-rt-${major}-dev"
fi
