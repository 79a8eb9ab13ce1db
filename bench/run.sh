#!/usr/bin/env bash
# Builds the benchmarks (Release, build/bench), makes the 5-million-line
# catalogue once (build/bench/data, reused when present) and runs them.
# Extra arguments go to the benchmark program (e.g. --benchmark_filter=find).
# PELDRA_BENCH_LINES sets another catalogue size (e.g. for valgrind runs).
# Then the shapes (bench/shapes.py): the built program end to end on a
# pseudo-terminal over catalogues of many shapes, against wc and grep.
# Quick subsets: PELDRA_BENCH_SHAPES=mixed,tiny  PELDRA_BENCH_RUNS=3
# PELDRA_BENCH_SHAPES=none skips them; PELDRA_BENCH_INPROCESS=0 skips the
# in-process cases.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh bench
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DPELDRA_BENCH=ON >/dev/null
cmake --build build/bench -j"$jobs" --target peldra_bench peldra_gencat peldra
if [ "${PELDRA_BENCH_INPROCESS:-1}" != 0 ]; then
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
(cd "$data" && ../peldra_bench --catalogue="$name" "$@")
fi
if [ "${PELDRA_BENCH_SHAPES:-all}" != none ]; then
  python3 bench/shapes.py
fi
