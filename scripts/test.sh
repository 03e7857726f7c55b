#!/usr/bin/env bash
# Installs every test dependency, builds the bridge and its tests, and runs them all.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh test

cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/test -j2

ctest --test-dir build/test --output-on-failure -j2
