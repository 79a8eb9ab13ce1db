#!/usr/bin/env bash
# Builds the benchmarks (Release, build/bench), makes the 5-million-line
# catalogue once (build/bench/data, reused when present) and runs them.
# Extra arguments go to the benchmark program (e.g. --benchmark_filter=find).
# PELDRA_BENCH_LINES sets another catalogue size (e.g. for valgrind runs).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh bench
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DPELDRA_BENCH=ON >/dev/null
cmake --build build/bench -j"$jobs" --target peldra_bench peldra_gencat
lines=${PELDRA_BENCH_LINES:-5000000}
data=build/bench/data
name=c$lines.txt   # an 8.3 name, as the program's path fields want
mkdir -p "$data"
if [ ! -s "$data/$name" ]; then
  echo "generating $data/$name ($lines lines)" >&2
  build/bench/peldra_gencat --lines "$lines" --seed 1 --out "$data/$name.part"
  mv "$data/$name.part" "$data/$name"
fi
echo "$(nproc) CPUs, $(date -u '+%Y-%m-%d %H:%M UTC')"
# Run from the data directory: a short relative path fits the program's
# 80-character path fields wherever the tree lives.
cd "$data"
exec ../peldra_bench --catalogue="$name" "$@"
