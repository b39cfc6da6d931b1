#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through ctest.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/deps.sh"
"$here/scripts/build.sh"
build="${ZENTAVO_BUILD_DIR:-$here/build}"
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
# Printing is tested on real print queues that write PDF files; without the rights to add
# queues those tests say so and skip.
printers="$(mktemp -d)/printers"
if "$here/scripts/testprinters.sh" start "$printers"; then
    trap '"$here/scripts/testprinters.sh" stop "$printers"' EXIT
    export ZENTAVO_TEST_PRINT_DIR="$printers"
fi
# A throwaway PostgreSQL server for the tests' second run on the server engine (gone when this ends).
export ZENTAVO_TEST_SERVER="${ZENTAVO_TEST_SERVER:-$("$here/scripts/pgtest.sh" start $$ || true)}"
cd "$build"
ctest --output-on-failure -j "$(nproc)" --timeout 600 "$@"
[ $# -gt 0 ] || "$here/scripts/package.sh"
[ $# -gt 0 ] || "$here/scripts/sanitize.sh"
[ $# -gt 0 ] || "$here/scripts/fuzz.sh" 10
