#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite under a virtual X display and a
# private session bus.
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
# shellcheck disable=SC2086
xvfb-run -a -s "-screen 0 1920x1080x24" \
    dbus-run-session -- ctest --test-dir "$build_dir" --output-on-failure \
    --parallel "$(nproc)" ${CTEST_ARGS:-}
