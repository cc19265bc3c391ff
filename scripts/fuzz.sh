#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer and runs each from its seed corpus.
#   scripts/fuzz.sh [kind...]   the kinds to run (default: every fuzz/corpus/<kind>)
#   FUZZ_SECONDS  time per target (default 30)
#   FUZZ_JOBS     targets run at once (default 1)
#   BUILD_DIR     build directory (default build-fuzz)
# New inputs go to $BUILD_DIR/fuzz-work/<kind>, so the committed corpus stays as it is;
# an input that crashed, leaked, hung for over 5 s or drew a sanitizer report lands in
# $BUILD_DIR/fuzz-artifacts/<kind>/ and fails the run. Logs: $BUILD_DIR/fuzz-logs/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh test
build_dir=${BUILD_DIR:-build-fuzz}
seconds=${FUZZ_SECONDS:-30}
jobs=${FUZZ_JOBS:-1}

CC=clang CXX=clang++ cmake -S . -B "$build_dir" -DVANTOREL_FUZZ=ON -DVANTOREL_WERROR=ON \
    -DVANTOREL_BUILD_TESTS=OFF -DVANTOREL_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build_dir" --parallel "$(nproc)" --target fuzz_targets

kinds=("$@")
if [ ${#kinds[@]} -eq 0 ]; then
    for dir in fuzz/corpus/*/; do kinds+=("$(basename "$dir")"); done
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
mkdir -p "$build_dir/fuzz-logs"

run_one() {
    local kind=$1 work="$build_dir/fuzz-work/$1" artifacts="$build_dir/fuzz-artifacts/$1/"
    local log="$build_dir/fuzz-logs/$1.log" options=()
    mkdir -p "$work" "$artifacts"
    [ -f "fuzz/dict/$kind.dict" ] && options+=("-dict=fuzz/dict/$kind.dict")
    "$build_dir/fuzz_$kind" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$artifacts" "${options[@]}" \
        "$work" "fuzz/corpus/$kind" >"$log" 2>&1 &
    local pid=$!
    local status=0
    wait "$pid" || status=$?
    # A target that crashed had no chance to remove its scratch directory.
    rm -rf "/dev/shm/vantorel-fuzz-$kind-$pid"
    if [ "$status" -ne 0 ]; then
        echo "fuzz_$kind FAILED (exit $status); its log ends:"
        tail -n 40 "$log"
        return 1
    fi
    echo "fuzz_$kind: $(grep -E '^#[0-9]+.*DONE' "$log" | tail -n 1)"
}

failed=0
running=0
for kind in "${kinds[@]}"; do
    if [ "$running" -ge "$jobs" ]; then
        wait -n || failed=1
        running=$((running - 1))
    fi
    run_one "$kind" &
    running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
    wait -n || failed=1
    running=$((running - 1))
done
[ "$failed" -eq 0 ] && echo "all ${#kinds[@]} fuzz targets ran clean for ${seconds} s each"
exit "$failed"
