#!/usr/bin/env bash
# How the program ends, in a real terminal: the exit status of every kind of
# end, what is left on standard error (only the last failure's report, with
# control bytes made visible, and advice where there is some), the options,
# and running out of memory at start-up with and without an index.
set -u
. "$(dirname "$0")/lib.sh" test_exits "$@"

crlf '"GAMES/","CARDS","SOLITR.ZIP",AB,12345,B,920314,"Solitaire"' \
    '"UTILS/","DISK","FORMAT.ZIP",,1000,A,930101,"Disk formatter"' >"$WORK/cat.txt"
data="$WORK/cat.txt"  # an absolute path, for program_pid

# ends LABEL STATUS REPORT ACTION ARG...: ACTION ("-" for none) is run on
# the started program; then it ends with STATUS and standard error holds
# REPORT ("" for nothing at all).
ends() {
    local label="$1" status="$2" report="$3" setup="$4"
    shift 4
    step "$label"
    E2E_REDIRECT="2>err" run_peldra "$@"
    [ "$setup" = "-" ] || eval "$setup"
    expect_exit "$status"
    expect_stty_restored
    if [ -z "$report" ]; then
        [ ! -s "$WORK/err" ] || fail "standard error holds: $(cat "$WORK/err")"
    else
        grep -qF -- "$report" "$WORK/err" || fail "standard error holds: $(cat "$WORK/err")"
    fi
    ok "$label: status $status"
}

printf 'PELDRA02 not this' >"$WORK/bad.x"
printf 'PELCFG99, not a colour file' >"$WORK/bad.con"
shown() { expect_row 1 "Count: 2"; }
rewrite_declined() { expect "Invalid index file"; keys n; }
rewrite_accepted() { expect "Invalid index file"; keys y; expect_row 1 "Count: 2"; keys F10; }

ends "F10" 0 "" "shown; keys F10" "$data"
ends "SIGTERM" 0 "" 'shown; kill -TERM "$(program_pid)"' "$data"
ends "SIGHUP" 0 "" 'shown; kill -HUP "$(program_pid)"' "$data"
cp "$WORK/bad.x" "$WORK/old.x"
ends "a declined rewrite" 0 "peldra: Invalid index file" rewrite_declined "$data" old.x
cp "$WORK/bad.x" "$WORK/old.x"
ends "an accepted rewrite, then F10" 0 "" rewrite_accepted "$data" old.x
ends "a missing data file" 1 "peldra: File not found" - missing.txt
ends "a configuration error" 1 "peldra: Invalid configuration file" - \
    "$data" cat.x bad.con
# /sys takes no new files, not even from the superuser: a read-only medium.
if [ -d /sys ] && ! touch /sys/peldra-test.x 2>/dev/null; then
    ends "an index that cannot be written" 1 "second argument or in PELNDX" - \
        "$data" /sys/peldra-test.x "$WORK/none.con"
else
    skip_part "an index that cannot be written (no read-only /sys here)"
fi
ends "a usage error" 2 "peldra: unknown option '--bogus'; see peldra --help" - --bogus
E2E_REDIRECT=">out 2>err" run_peldra "$data"
expect_exit 2
grep -q "not a terminal" "$WORK/err" || fail "standard error holds: $(cat "$WORK/err")"
ok "output that is no terminal: status 2"

step "plain peldra without a catalogue"
E2E_REDIRECT="2>err" run_peldra
wait_exit
[ "$(exit_status)" = 1 ] || fail "status $(exit_status)"
grep -qF "no catalogue was named; see peldra --help" "$WORK/err" ||
    fail "no hint on standard error: $(cat "$WORK/err")"
ok "plain peldra without a catalogue: status 1 and a hint to --help"

# run_in_bash LIMIT PROGRAM ARG...: as run_peldra, but through bash (which
# reads any byte in a quoted argument), the address space limited to LIMIT
# kilobytes (in the C locale) unless it is "-", standard error in WORK/err.
run_in_bash() {
    local limit="$1" program="$2" args="" a
    shift 2
    for a in "$@"; do args="$args $(printf '%q' "$a")"; done
    rm -f "$WORK/status"
    {
        echo "cd $(printf '%q' "$WORK")"
        echo "stty -g >stty.before"
        [ "$limit" = - ] || echo "export LC_ALL=C; ulimit -v $limit"
        echo "$(printf '%q' "$program")$args 2>err"
        echo 'rc=$?'
        echo "stty -g >stty.after"
        echo 'echo "$rc" >status.new && mv status.new status'
        echo 'exec sleep 600'
    } >"$WORK/run.sh"
    start_pane "bash $(printf '%q' "$WORK/run.sh")"
}

step "control bytes in paths"
run_in_bash - "$PELDRA" "$(printf 'x\033]0;owned\007y.txt')"
expect_exit 1
grep -qF 'x\x1b]0;owned\x07y.txt' "$WORK/err" || fail "standard error holds: $(cat -v "$WORK/err")"
LC_ALL=C grep -q "$(printf '[\001-\011\013-\037]')" "$WORK/err" && fail "a raw control byte on standard error"
run_in_bash - env "TERM=$(printf 'x\033[2Jy')" "$PELDRA" "$data"
expect_exit 2
grep -qF "unknown terminal type 'x\x1b[2Jy'" "$WORK/err" || fail "standard error holds: $(cat -v "$WORK/err")"
ok "control bytes of a path and of TERM are written as \\xHH on standard error"

# ---------------------------------------------------------------------------
# Options: no terminal is needed for any of these.

# option STATUS STREAM TEXT ARG...: STREAM (out or err) begins with TEXT.
option() {
    local status="$1" stream="$2" text="$3" rc
    shift 3
    step "peldra $*"
    "$PELDRA" "$@" </dev/null >"$WORK/o.out" 2>"$WORK/o.err"
    rc=$?
    [ "$rc" = "$status" ] || fail "status $rc, expected $status"
    head -1 "$WORK/o.$stream" | grep -qF -- "$text" || fail "$stream: $(cat "$WORK/o.$stream")"
    local other=out
    [ "$stream" = out ] && other=err
    [ ! -s "$WORK/o.$other" ] || fail "$other holds: $(cat "$WORK/o.$other")"
    ok "peldra $*: status $status, $stream '$text'"
}
option 0 out "Usage: peldra" -h
option 0 out "Usage: peldra" --help
option 0 out "$TITLE" -V
option 0 out "$TITLE" --version
option 0 out "Usage: peldra" missing.txt --help
option 2 err "peldra: unknown option '--bogus'; see peldra --help" --bogus
option 2 err "peldra: unknown option '-x'; see peldra --help" -x
option 2 err "peldra: unknown option '-hV'; see peldra --help" -hV
option 2 err "peldra: unknown option '-\x1b[2J'" "$(printf -- '-\033[2J')"
[ "$(wc -l <"$WORK/o.err")" -eq 1 ] || fail "more than one line for a usage error"
"$PELDRA" --help | awk -v max=0 'length($0) > 80 { print "too long: " $0; bad = 1 } END { exit bad }' ||
    fail "--help has lines over 80 columns"
ok "--help fits 80 columns"

step "-- and - are data files"
for arg in -x -; do
    E2E_REDIRECT="2>err" run_peldra -- "$arg"
    expect_exit 1
    grep -qF "Error reading data file $(tr a-z A-Z <<<"$arg")" "$WORK/err" ||
        fail "standard error holds: $(cat "$WORK/err")"
done
ok "after -- an argument beginning with - is the data file; - alone always is"

# ---------------------------------------------------------------------------
# Out of memory at start-up, with the address space limited. The sanitizers
# cannot run under such a limit: the build's plain program is used.

plain="$(dirname "$PELDRA")/peldra_plain"
[ -x "$plain" ] || plain="$PELDRA"
if ldd "$plain" 2>/dev/null | grep -q libasan; then
    skip_part "the memory cases (no program without sanitizers)"
    finish
fi
awk 'BEGIN { for (i = 0; i < 2000000; i++) printf "DIR%07d,,F.ZIP,,100,B,920101,a file\r\n", i }' \
    >"$WORK/big.txt"
PELDRA="$plain"

# The program runs in the C locale, whose data takes no address space; the
# limit is the lowest of a few under which a small catalogue opens, far
# below what 2000000 directories need.
run_limited() { run_in_bash "$limit" "$plain" "$@"; }
step "a small catalogue opens under the limit"
for limit in 24000 40000 64000 none; do
    [ "$limit" != none ] || fail "the small catalogue does not open under 64000 KB"
    run_limited cat.txt
    if wait_row 1 "Count: 2" 5; then
        keys F10
        expect_exit 0
        break
    fi
    wait_exit
done
ok "the small catalogue opens under ulimit -v $limit"

step "out of memory while the index is built"
run_limited big.txt
expect_exit 1 60
expect_stty_restored
grep -qF "peldra: Error reading data file BIG.TXT" "$WORK/err" || fail "standard error: $(cat "$WORK/err")"
grep -qF "peldra: Insufficient memory" "$WORK/err" || fail "standard error: $(cat "$WORK/err")"
[ ! -e "$WORK/BIG.X" ] || fail "a partial index was left behind"
ok "out of memory in the build: Insufficient memory, status 1, no index left"

step "out of memory while the index is read"
E2E_REDIRECT="2>err" run_peldra big.txt
expect_row 1 "Count: 2000000" 60
keys F10
expect_exit 0
run_limited big.txt
expect_exit 1 60
expect_stty_restored
grep -qF "peldra: Error reading index file BIG.X" "$WORK/err" || fail "standard error: $(cat "$WORK/err")"
grep -qF "peldra: Insufficient memory" "$WORK/err" || fail "standard error: $(cat "$WORK/err")"
ok "out of memory reading the index: Insufficient memory, status 1"
finish
