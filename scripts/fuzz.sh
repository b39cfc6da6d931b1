#!/usr/bin/env bash
# Builds the fuzz drivers (fuzz/) with clang, AddressSanitizer and UndefinedBehaviorSanitizer in
# build-fuzz/ (or $ZENTAVO_FUZZ_BUILD_DIR) and runs each for a bounded time:
#   scripts/fuzz.sh [seconds per driver, default 20] [driver names, default all]
# Each driver starts from seeds taken from the tests' fixtures and the shipped templates, and
# keeps what it learns in build-fuzz/fuzz/corpus. An input that crashes, leaks or hangs is
# written to build-fuzz/fuzz/crashers and the script fails: fix the code, then keep the input
# as a fixture read by a regular test.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZENTAVO_FUZZ_BUILD_DIR:-$here/build-fuzz}"
seconds="${1:-20}"
shift || true
drivers=("$@")
[ ${#drivers[@]} -gt 0 ] || drivers=(xlsx xls csv template expression datetext amount connectionuri)

launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$here")}"
    export CCACHE_NOHASHDIR=1
fi
if [ ! -f "$build/build.ninja" ]; then
    flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
    CC=clang-14 CXX=clang++-14 cmake -S "$here" -B "$build" -G Ninja \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
        -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined -fuse-ld=lld" \
        -DZENTAVO_FUZZ=ON "${launcher[@]}" >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target "${drivers[@]/#/fuzz_}"

fixtures="$here/tests/fixtures"
seeds_of() {
    case "$1" in
        xlsx) find "$fixtures" -name '*.xlsx' ;;
        xls) find "$fixtures" -name '*.xls' ;;
        csv) find "$fixtures" -name '*.csv' ;;
        template) find "$here/templates" -name '*.fr3' -o -name '*.prt' ;;
        *) [ -d "$here/fuzz/seeds/$1" ] && find "$here/fuzz/seeds/$1" -type f ;;
    esac
    # Inputs that once broke the reader.
    [ -d "$here/fuzz/regressions/$1" ] && find "$here/fuzz/regressions/$1" -type f
    return 0
}

export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$here/scripts/lsan.supp:print_suppressions=0"
export QT_QPA_PLATFORM=offscreen
failed=()
for d in "${drivers[@]}"; do
    corpus="$build/fuzz/corpus/$d"
    seeds="$build/fuzz/seeds/$d"
    crashers="$build/fuzz/crashers"
    rm -rf "$seeds"
    mkdir -p "$corpus" "$seeds" "$crashers"
    i=0
    while IFS= read -r f; do
        cp "$f" "$seeds/$i-$(basename "$f")"
        i=$((i + 1))
    done < <(seeds_of "$d")
    dict=()
    [ -f "$here/fuzz/$d.dict" ] && dict=(-dict="$here/fuzz/$d.dict")
    echo "== fuzz_$d: ${seconds}s from $i seeds"
    if ! "$build/fuzz/fuzz_$d" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 \
        -max_len=262144 -print_final_stats=1 -artifact_prefix="$crashers/$d-" "${dict[@]}" \
        "$corpus" "$seeds" >"$build/fuzz/$d.log" 2>&1; then
        failed+=("$d")
        tail -n 60 "$build/fuzz/$d.log"
    fi
    grep -E '^stat::number_of_executed_units|^stat::new_units_added' "$build/fuzz/$d.log" |
        sed "s/^/   /" || true
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "Fuzzing found faults in: ${failed[*]} (inputs in $build/fuzz/crashers)"
    exit 1
fi
echo "Fuzzing found nothing in ${drivers[*]}"
