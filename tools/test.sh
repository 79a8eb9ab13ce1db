#!/usr/bin/env bash
# Everything CI checks, in blocks: the formatting of every tracked C++ file;
# the uses among the units of src/ (tools/units.sh); the test configuration
# (AddressSanitizer, UndefinedBehaviorSanitizer, the fault-injection switch)
# and every test: unit, scenario and the terminal tests in tmux; the
# benchmarks (built, not run); the fuzz targets (built with clang and each
# run for a few seconds on its seed corpus).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh ci
jobs=$(nproc 2>/dev/null || echo 2)
started=$SECONDS
say() { echo "== $* ($((SECONDS - started)) s)" >&2; }

# --- Formatting: every tracked .cpp and .h against .clang-format.
files=0
say "formatting"
unformatted=()
while IFS= read -r file; do
  files=$((files + 1))
  clang-format --dry-run -Werror "$file" >/dev/null 2>&1 || unformatted+=("$file")
done < <(if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
           git ls-files '*.cpp' '*.h'
         else  # an unpacked tarball: every C++ file of the tree
           find src tests bench fuzz -name '*.cpp' -o -name '*.h'
         fi)
if [ "$files" -eq 0 ]; then
  echo "no C++ files found to check the formatting of" >&2
  exit 1
fi
if [ ${#unformatted[@]} -ne 0 ]; then
  echo "not formatted as .clang-format says (run clang-format -i on them):" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  exit 1
fi

# --- The uses among the units of src/: no two use each other, no circle.
say "units"
bash tools/units.sh

# --- The test build and every test.
say "test build"
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Debug -DPELDRA_TESTS=ON -DPELDRA_SANITIZE=ON >/dev/null
cmake --build build/test -j"$jobs"
say "tests"
(cd build/test && ctest --output-on-failure -j"$jobs" --timeout 300)

# --- The portable path (plain C++ byte scans, as on CPUs without SSE2 or
# AVX2): built without sanitizers, unit and scenario tests only.
say "portable build and tests"
cmake -S . -B build/portable -DCMAKE_BUILD_TYPE=Debug -DPELDRA_TESTS=ON -DPELDRA_PORTABLE=ON >/dev/null
cmake --build build/portable -j"$jobs" --target peldra_tests
(cd build/portable && ctest --output-on-failure -j"$jobs" --timeout 300 -E '^e2e[.]')

# --- The SSE2 path every x86-64 CPU runs (here, where AVX2 would be taken at
# run time, the AVX2 forms left out): unit and scenario tests.
if [ "$(uname -m)" = x86_64 ]; then
  say "SSE2 build and tests"
  cmake -S . -B build/sse2 -DCMAKE_BUILD_TYPE=Debug -DPELDRA_TESTS=ON -DPELDRA_NO_AVX2=ON >/dev/null
  cmake --build build/sse2 -j"$jobs" --target peldra_tests
  (cd build/sse2 && ctest --output-on-failure -j"$jobs" --timeout 300 -E '^e2e[.]')
fi

# --- The benchmarks: Release, built so that they do not go stale.
say "benchmark build"
cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DPELDRA_BENCH=ON >/dev/null
cmake --build build/bench -j"$jobs" --target peldra_bench peldra_gencat

# --- The release build as a packager makes it: Debian's hardening flags
# (CXXFLAGS from the environment win when set).
say "release build"
CXXFLAGS="${CXXFLAGS:--g -O2 -fstack-protector-strong -Wformat -Werror=format-security -D_FORTIFY_SOURCE=3}" \
  cmake -S . -B build/hardened -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/hardened -j"$jobs" --target peldra

# --- The fuzz targets: clang, then a short run of each on its seed corpus,
# all at once. New inputs go to build/fuzz-smoke, never into fuzz/corpus.
say "fuzz build"
cmake -S . -B build/fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPELDRA_FUZZ=ON -DPELDRA_SANITIZE=ON >/dev/null
cmake --build build/fuzz -j"$jobs"
say "fuzz smoke runs"
smoke=build/fuzz-smoke
rm -rf "$smoke"
pids=()
targets=()
for source in fuzz/fuzz_*.cpp; do
  target=$(basename "$source" .cpp)
  mkdir -p "$smoke/$target"
  seeds=()
  [ -d "fuzz/corpus/$target" ] && seeds=("fuzz/corpus/$target")
  ASAN_OPTIONS=detect_leaks=1 build/fuzz/"$target" -max_total_time=5 -print_final_stats=0 \
    "$smoke/$target" "${seeds[@]}" >"$smoke/$target.log" 2>&1 &
  pids+=($!)
  targets+=("$target")
done
failed=0
for i in "${!pids[@]}"; do
  if ! wait "${pids[$i]}"; then
    echo "fuzz target ${targets[$i]} failed; its output:" >&2
    tail -n 40 "$smoke/${targets[$i]}.log" >&2
    failed=1
  fi
done
[ "$failed" = 0 ] || exit 1
say "all passed"
