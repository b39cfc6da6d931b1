#!/usr/bin/env bash
# Runs the whole test suite under AddressSanitizer and UndefinedBehaviorSanitizer, built in
# build-asan/ (scripts/asanbuild.sh). Arguments go to ctest (e.g. -R tst_catalogue).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZENTAVO_ASAN_BUILD_DIR:-$here/build-asan}"
"$here/scripts/asanbuild.sh" zentavo_lib
# Only the test programs (and what they link): the program, the tools and the benchmark are
# the same code as the libraries.
mapfile -t tests < <(cd "$build" && ctest -N | awk '/Test +#[0-9]+:/ {print $3}')
"$here/scripts/asanbuild.sh" "${tests[@]}"

export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$here/scripts/lsan.supp:print_suppressions=0"
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
cd "$build"
ctest --output-on-failure -j "$(nproc)" --timeout 900 "$@"
