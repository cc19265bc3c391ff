#!/usr/bin/env bash
# Sets up, builds and starts the monitor.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh run
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVANTOREL_BUILD_TESTS=OFF -DVANTOREL_BUILD_BENCH=OFF
cmake --build build --parallel "$(nproc)" --target vantorel
exec build/vantorel "$@"
