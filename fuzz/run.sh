#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs one for the given time:
#   bash fuzz/run.sh fuzz_parser 600
# New inputs go to build/fuzz/corpus/TARGET (seeded from fuzz/corpus/TARGET);
# a crash leaves its input in build/fuzz/crash-*.
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?usage: fuzz/run.sh TARGET SECONDS}
seconds=${2:-60}
bash tools/deps.sh fuzz
cmake -S . -B build/fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPELDRA_FUZZ=ON -DPELDRA_SANITIZE=ON >/dev/null
cmake --build build/fuzz -j"$(nproc)" --target "$target"
mkdir -p "build/fuzz/corpus/$target"
cp -n fuzz/corpus/"$target"/* "build/fuzz/corpus/$target/" 2>/dev/null || true
cd build/fuzz
ASAN_OPTIONS=detect_leaks=1 ./"$target" -max_total_time="$seconds" -print_final_stats=1 \
  "corpus/$target"
