#!/usr/bin/env bash
# Configures and builds build-asan/ (or $ZENTAVO_ASAN_BUILD_DIR): clang with AddressSanitizer
# and UndefinedBehaviorSanitizer, the fuzz drivers included, so that the sanitizer pass of the
# tests and the fuzzers share one build. With targets, builds only those.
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
    # -O1 keeps the instrumented tests quick to build and run; no recovery, so the first fault
    # fails its test.
    flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
    CC=clang-14 CXX=clang++-14 cmake -S "$here" -B "$build" -G Ninja \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g -DNDEBUG" \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g -DNDEBUG" \
        -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
        -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined -fuse-ld=lld" \
        -DZENTAVO_FUZZ=ON "${launcher[@]}" >/dev/null
fi
if [ $# -gt 0 ]; then
    cmake --build "$build" -j "$(nproc)" --target "$@"
else
    cmake --build "$build" -j "$(nproc)"
fi
