#!/usr/bin/env bash
# Regenerates the bundled sample catalogue, data/sample.txt, with the
# catalogue generator:
#   peldra_gencat --lines 3000 --seed 1 --out data/sample.txt
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j"$jobs" --target peldra_gencat
build/release/peldra_gencat --lines 3000 --seed 1 --out data/sample.txt
