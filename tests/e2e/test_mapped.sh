#!/usr/bin/env bash
# The data file is mapped, not read: a catalogue cut short by another
# program while the index is built from it, or while --find searches it,
# makes the pages past the cut unreadable. The program is not killed by
# that: it says "Data file has changed: restart to rebuild the index", ends
# with the status of a data file error, leaves no index behind, and on the
# screen puts the terminal back as it found it. The cut is made with the
# program stopped (SIGSTOP) once it has the file mapped, so that it lands
# within the run; a run that ended before it is tried again.
set -u
. "$(dirname "$0")/lib.sh" test_mapped "$@"
if [ -n "${PELDRA_NO_MMAP:-}" ] && [ "$PELDRA_NO_MMAP" != 0 ]; then
    skip "PELDRA_NO_MMAP asks for the read path"
fi

cd "$WORK" || fail "no work directory"
# About 100 MB: 400 copies of the sample (its directories in many runs).
for _ in $(seq 400); do cat "$SRC/data/sample.txt"; done >big.txt
full=$(stat -c %s big.txt)
cp big.txt whole.txt
changed="Data file has changed: restart to rebuild the index"

# mapped_by PID: whether the process has big.txt mapped.
mapped_by() {
    local line
    while read -r line; do
        [[ $line == *"$WORK/big.txt" ]] && return 0
    done < <(cat "/proc/$1/maps" 2>/dev/null)
    return 1
}

# cut_when_mapped PID SIZE: waits for the process to map big.txt, stops it,
# cuts the file to SIZE bytes and lets it go on. 1 when it never mapped it.
cut_when_mapped() {
    local tries=0
    until mapped_by "$1"; do
        tries=$((tries + 1))
        [ -d "/proc/$1" ] && [ $tries -lt 20000 ] || return 1
    done
    kill -STOP "$1"
    truncate -s "$2" big.txt
    kill -CONT "$1"
}

# script_cut SIZE OPTION...: the script mode in the background, cut under
# it; its status in $rc, standard error in err. Three tries at most while
# it ends before the cut reaches it (status 0 or 1 with nothing said).
script_cut() {
    local size=$1 pid try
    shift
    for try in 1 2 3; do
        cp whole.txt big.txt
        [ "$1" = --find ] || rm -f BIG.X
        "$PELDRA" "$@" big.txt >out 2>err </dev/null &
        pid=$!
        cut_when_mapped "$pid" "$size"
        wait "$pid"
        rc=$?
        [ "$rc" -lt 128 ] || fail "$*: killed by signal $((rc - 128)) ($(cat err))"
        grep -qF "$changed" err && return 0
    done
    fail "$*: three runs ended before the cut (status $rc, $(cat err))"
}

step "the index build (--list), the file cut to 1 MB"
script_cut 1000000 --list
[ "$rc" = 1 ] || fail "--list: exit status $rc, expected 1"
[ ! -e BIG.X ] || fail "the unfinished index file was left behind"
ok "the build over a file cut short: '$changed', status 1, no index"

step "--find with the index present, the file cut to 4 KB"
cp whole.txt big.txt
"$PELDRA" --list big.txt >/dev/null || fail "the index was not built"
script_cut 4096 --find qzxwvqj
[ "$rc" = 2 ] || fail "--find: exit status $rc, expected 2"
[ ! -s out ] || fail "--find wrote: $(head -3 out)"
ok "--find over a file cut short: '$changed', status 2"

step "the index build on the screen, the file cut to 1 MB"
for try in 1 2 3; do
    cp whole.txt big.txt
    rm -f BIG.X
    run_peldra big.txt
    pane=$(tm display -p '#{pane_pid}')
    pid=""
    for _ in $(seq 200); do
        pid=$(cat "/proc/$pane/task/$pane/children" 2>/dev/null | tr -d ' ')
        [ -n "$pid" ] && break
        sleep 0.01
    done
    [ -n "$pid" ] || fail "the program did not start"
    cut_when_mapped "$pid" 1000000
    wait_for "$changed" 5 && break
    keys F10
done
expect "$changed"
expect_exit 1
expect_stty_restored
[ ! -e BIG.X ] || fail "the unfinished index file was left behind"
[ "$(stat -c %s big.txt)" -lt "$full" ] || fail "the file was not cut"
ok "the build on the screen: '$changed', status 1, the terminal restored"
finish
