#!/usr/bin/env bash
# Runs the whole test suite under AddressSanitizer and UndefinedBehaviorSanitizer: the tests
# built with gcc, like the program, in build-asan/ (or $ZENTAVO_ASAN_BUILD_DIR). Arguments go
# to ctest (e.g. -R tst_catalogue).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZENTAVO_ASAN_BUILD_DIR:-$here/build-asan}"
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$here")}"
    export CCACHE_NOHASHDIR=1
fi
if [ ! -f "$build/build.ninja" ]; then
    # -O1 and line tables only (-g1) keep the instrumented tests quick to build and run; no
    # recovery, so the first fault fails its test.
    flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
    CC=gcc CXX=g++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
        -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
        -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined -fuse-ld=lld" \
        "${launcher[@]}" >/dev/null
fi
# Only the test programs (and what they link): the program, the tools and the benchmark are
# the same code as the libraries.
# The "_pg" entries run the same programs against the database server; the pass runs each
# program once, on the file.
mapfile -t tests < <(cd "$build" && ctest -N -LE postgresql | awk '/Test +#[0-9]+:/ {print $3}')
cmake --build "$build" -j "$(nproc)" --target "${tests[@]}"

# Full stacks for every allocation (Qt is built without frame pointers), so that a leak report
# names the code that allocated and the suppressions can match it.
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:fast_unwind_on_malloc=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$here/scripts/lsan.supp:print_suppressions=0"
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
cd "$build"
ctest --output-on-failure -j "$(nproc)" --timeout 900 -LE postgresql "$@"
