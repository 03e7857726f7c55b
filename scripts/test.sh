#!/usr/bin/env bash
# Installs every test dependency, builds the bridge and its tests, and runs them all.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh test
# The browser tests drive Debian's chromium with playwright-core, which downloads no browser.
(cd tests/browser && npm ci --no-audit --no-fund --loglevel=error)

cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRIDGE_SANITIZE=ON
cmake --build build/test -j2

# The Windows build: a static print-bridge.exe, cross-compiled, so that a change that breaks
# Windows fails here.
cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DBRIDGE_BUILD_TESTS=OFF
cmake --build build/windows -j2

ctest --test-dir build/test --output-on-failure -j2
