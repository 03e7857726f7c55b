#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UndefinedBehaviorSanitizer on)
# and runs each for a while: scripts/fuzz.sh [seconds per target, default 30].
# Findings are written to build/fuzz/findings/; new inputs go to a working corpus there, seeded
# from tests/fuzz/corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}

scripts/install-deps.sh fuzz
cmake -S . -B build/fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRIDGE_FUZZ=ON
cmake --build build/fuzz -j2

mkdir -p build/fuzz/findings
for target in connection json_scanner json_reader json_writer base64 path_cleaning; do
  corpus=build/fuzz/corpus/$target
  mkdir -p "$corpus"
  echo "== fuzz_$target for ${seconds}s"
  build/fuzz/tests/fuzz/fuzz_$target "$corpus" tests/fuzz/corpus/$target -max_total_time="$seconds" \
    -timeout=20 -rss_limit_mb=4096 -artifact_prefix=build/fuzz/findings/$target- -print_final_stats=1 2>&1 |
    grep -E "^(stat::number_of_executed_units|stat::peak_rss_mb|==|SUMMARY|.*ERROR)" || true
done
ls build/fuzz/findings
