#!/usr/bin/env bash
# Builds the program and opens the bundled sample catalogue. The index and
# colour files are kept in build/sample, so the repository stays clean.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j"$jobs" --target peldra
mkdir -p build/sample
[ build/sample/sample.txt -nt data/sample.txt ] || cp -p data/sample.txt build/sample/sample.txt
exec build/release/peldra build/sample/sample.txt "$@"
