#!/usr/bin/env bash
# Builds the test configuration (AddressSanitizer, UndefinedBehaviorSanitizer,
# the fault-injection switch) and runs every test: unit, scenario and the
# terminal tests in tmux.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh test
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Debug -DPELDRA_TESTS=ON -DPELDRA_SANITIZE=ON >/dev/null
cmake --build build/test -j"$jobs"
cd build/test
ctest --output-on-failure -j"$jobs" --timeout 300
# The portable path (plain C++ byte scans, as on CPUs without SSE2 or AVX2):
# built without sanitizers, unit and scenario tests only.
cd ../..
cmake -S . -B build/portable -DCMAKE_BUILD_TYPE=Debug -DPELDRA_TESTS=ON -DPELDRA_PORTABLE=ON >/dev/null
cmake --build build/portable -j"$jobs" --target peldra_tests
cd build/portable
ctest --output-on-failure -j"$jobs" --timeout 300 -E '^e2e[.]'
