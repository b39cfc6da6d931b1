#!/usr/bin/env bash
# Configures and builds into build/ (or $ZENTAVO_BUILD_DIR) with Ninja and ccache.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZENTAVO_BUILD_DIR:-$here/build}"
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    # Paths relative to the checkout, so that another clone of the tree reuses the cache.
    export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$here")}"
    export CCACHE_NOHASHDIR=1
fi
if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}"
fi
if [ $# -gt 0 ]; then
    cmake --build "$build" -j "$(nproc)" --target "$@"
else
    cmake --build "$build" -j "$(nproc)"
fi
