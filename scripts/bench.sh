#!/usr/bin/env bash
# Builds the generator and the benchmark, generates the large database into bench-data/ when
# it is missing (or into $ZENTAVO_BENCH_DATA), and runs the benchmark against it.
# Arguments go to the benchmark, e.g. --benchmark_filter=search.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZENTAVO_BUILD_DIR:-$here/build}"
data="${ZENTAVO_BENCH_DATA:-$here/bench-data}"
ZENTAVO_BUILD_DIR="$build" "$here/scripts/build.sh" zentavo-seed
if [ ! -f "$build/bench/zentavo-bench" ] && ! grep -q zentavo-bench "$build/build.ninja"; then
    echo "Google Benchmark was not found at configure time; the benchmark cannot be built." >&2
    exit 1
fi
ZENTAVO_BUILD_DIR="$build" "$here/scripts/build.sh" zentavo-bench
if [ ! -f "$data/trfp.db" ]; then
    echo "Generating the large database into $data ..."
    "$build/zentavo-seed" --size large "$data"
fi
exec "$build/bench/zentavo-bench" --data="$data" "$@"
