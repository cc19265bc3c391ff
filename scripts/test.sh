#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite under a virtual X display; the suite
# starts its own session bus and pins its own fonts. Ends with the test cases that
# were skipped and why.
#   BUILD_DIR   build directory (default build-test)
#   CMAKE_ARGS  extra configure arguments, e.g. "-DVANTOREL_SANITIZE=address,undefined"
#   CTEST_ARGS  extra ctest arguments, e.g. "-L threaded"
#   BUILD_TARGETS  build only these targets (default: all)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh test
build_dir=${BUILD_DIR:-build-test}
# shellcheck disable=SC2086
cmake -S . -B "$build_dir" ${CMAKE_ARGS:-}
targets=()
for target in ${BUILD_TARGETS:-}; do targets+=(--target "$target"); done
cmake --build "$build_dir" --parallel "$(nproc)" "${targets[@]}"
status=0
# -noreset: a server that resets when its last client leaves refuses the next one meanwhile.
# shellcheck disable=SC2086
xvfb-run -a -s "-noreset -screen 0 1920x1080x24" \
    ctest --test-dir "$build_dir" --output-on-failure \
    --parallel "$(nproc)" ${CTEST_ARGS:-} || status=$?
# ctest lists whole tests that were skipped; these are the cases skipped inside them.
log="$build_dir/Testing/Temporary/LastTest.log"
if [ -f "$log" ]; then
    awk '/: Skipped$/ { reason = ""; skipping = 1; next }
         skipping && /^\[  SKIPPED \]/ {
             sub(/^\[  SKIPPED \] /, ""); sub(/ \([0-9]+ ms\)$/, "")
             if (!shown++) print "Skipped test cases:"
             print "    " $0 (reason == "" ? "" : ": " reason); skipping = 0; next }
         skipping { reason = reason (reason == "" ? "" : " ") $0 }' "$log"
fi
exit "$status"
