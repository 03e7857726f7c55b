#!/usr/bin/env bash
# Builds the bridge in release mode and measures it beside nginx: bench/run.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh bench
cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DBRIDGE_BUILD_TESTS=OFF -DBRIDGE_BENCH=ON
cmake --build build/bench -j2
ulimit -n 8192
python3 bench/measure.py build/bench
