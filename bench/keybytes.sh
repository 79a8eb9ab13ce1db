#!/usr/bin/env bash
# Bytes the program sends to the terminal per key, on an 80x25 tmux pane:
#   bash bench/keybytes.sh [path/to/peldra]
# A catalogue of 60 directories of 40 files is made in a temporary directory;
# the pane's output is captured with pipe-pane while keys are sent one by one.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:-build/release/peldra}
if [ ! -x "$bin" ]; then
  cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build/release -j"$(nproc)" --target peldra >/dev/null
  bin=build/release/peldra
fi
bin=$(cd "$(dirname "$bin")" && pwd)/$(basename "$bin")
work=$(mktemp -d /tmp/pelkb.XXXXXX)
sock=peldra-keybytes-$$
trap 'tmux -L $sock kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
awk 'BEGIN { for (d = 0; d < 60; d++) for (f = 0; f < 40; f++)
  printf "\"DIR%02d/\",\"SUB\",FILE%04d.ZIP,AB,%d,B,9%05d,\"Description of file %d, with words\"\r\n",
    d, f, 1000 + f * 37, 10000 + d * 100 + f, f }' > "$work/cat.txt"
tmux -L $sock new-session -d -x 80 -y 25 "cd $work && TERM=xterm-256color $bin cat.txt; sleep 5"
wait_for() { for _ in $(seq 100); do tmux -L $sock capture-pane -p | grep -q "$1" && return 0; sleep 0.05; done; return 1; }
wait_for "Count: 60"
out=$work/out
tmux -L $sock pipe-pane -o "cat >> $out"
measure() {  # key, label, times
  local before after n=$3
  sleep 0.3; before=$(stat -c %s "$out" 2>/dev/null || echo 0)
  for _ in $(seq "$n"); do tmux -L $sock send-keys "$1"; sleep 0.15; done
  sleep 0.3; after=$(stat -c %s "$out")
  printf '%-34s %6d bytes per key\n' "$2" $(( (after - before) / n ))
}
touch "$out"
measure Down "Down (bar moves, no scroll)" 10
measure Down "Down (list scrolls one line)" 20
measure Up "Up" 10
measure NPage "PgDn (a new screenful)" 2
measure Enter "ENTER (the file list)" 1
measure Down "Down in the file list" 10
tmux -L $sock send-keys F10
