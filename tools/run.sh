#!/usr/bin/env bash
# Builds the program and opens the bundled sample catalogue, or the files
# given (bash tools/run.sh mycat.txt [INDEXFILE [CONFIGFILE]]), taken from
# the directory the command was started in. The sample's index and colour
# files are kept in build/sample, so the repository stays clean.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
(
    cd "$root"
    bash tools/deps.sh
    jobs=$(nproc 2>/dev/null || echo 2)
    cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build build/release -j"$jobs" --target peldra
    mkdir -p build/sample
    [ build/sample/sample.txt -nt data/sample.txt ] || cp -p data/sample.txt build/sample/sample.txt
)
# Any argument that is no option names the user's own files.
for argument in "$@"; do
    case "$argument" in
        -?*) ;;
        *) exec "$root/build/release/peldra" "$@" ;;
    esac
done
exec "$root/build/release/peldra" "$root/build/sample/sample.txt" "$@"
