#!/usr/bin/env bash
# Signals: every signal whose default action ends the process leaves the
# terminal restored, wherever it comes (the directory list, an open prompt,
# the index build); SIGPIPE and SIGXFSZ are ignored; SIGTERM and SIGHUP end
# the program like F10, writing out an open log, or, when the log cannot be
# written, putting its text on standard error or in the rescue file, exit 1;
# SIGINT never ends it; a file size limit is the write error it should be; a
# kill -9 during the index build never leaves an index taken for a good one.
# The script modes: SIGTERM, SIGHUP and SIGINT during their build end them as
# before and leave no index.
set -u
. "$(dirname "$0")/lib.sh" test_signals "$@"

{
    crlf '"GAMES/","CARDS","SOLITR.ZIP",AB,12345,B,920314,"Solitaire, with 5 variants"'
    crlf '"GAMES/","CARDS","POKER.ZIP",AB,2345,B,920315,"Poker for two"'
    crlf '"UTILS/","DISK","FORMAT.ZIP",,1000,A,930101,"Disk formatter"'
} >"$WORK/sig.txt"
# A catalogue whose index build takes a second or more.
yes '"BIG/","ONE","FILE.ZIP",,1000,A,930101,"Generated file with a description to fill the line"' |
    head -n 3500000 >"$WORK/huge.txt"

# The program is started with the absolute path of its data file (for
# program_pid).
data="$WORK/sig.txt"
running() { [ -n "$(pgrep -f -- "$data")" ]; }

# start_at PLACE: the program running and at the place.
start_at() {
    case "$1" in
        "directory list")
            data="$WORK/sig.txt"
            run_peldra "$data"
            expect_row 1 "Count: 2"
            ;;
        "prompt")
            data="$WORK/sig.txt"
            run_peldra "$data"
            expect_row 1 "Count: 2"
            keys F5
            expect_row 25 "Search for string: "
            type_text abc
            expect_row 25 "Search for string: abc"
            ;;
        "index build")
            data="$WORK/huge.txt"
            rm -f "$WORK/HUGE.X"
            run_peldra "$data"
            expect "Percent data remaining" 10
            ;;
    esac
}

# The program goes on after an ignored signal: it still answers keys.
goes_on_at() {
    case "$1" in
        "directory list")
            keys Down
            expect_row 1 "Current: 2"
            ;;
        "prompt")
            type_text d
            expect_row 25 "Search for string: abcd"
            keys Escape
            expect_row 25 "Command canceled"
            ;;
        "index build")
            expect_row 1 "Count:" 60
            ;;
    esac
}

# Signal and exit status: "ignored" ones leave the program running.
signals="TERM:0 HUP:0 USR1:138 USR2:140 PIPE:ignored ALRM:142 XCPU:152 XFSZ:ignored VTALRM:154 PROF:155"
for where in "directory list" "prompt" "index build"; do
    for entry in $signals; do
        sig="${entry%%:*}"
        want="${entry##*:}"
        step "SIG$sig at the $where"
        start_at "$where"
        pid="$(program_pid)" || fail "cannot find the program's process"
        kill -"$sig" "$pid" || fail "kill -$sig missed the program"
        if [ "$want" = ignored ]; then
            goes_on_at "$where"
            exited && fail "the program ended on SIG$sig (status $(exit_status))"
            keys F10
            want=0
        fi
        expect_exit "$want" 30
        expect_stty_restored
        expect_modes_off
        running && fail "the program is still running after SIG$sig"
        # Ending like F10 deletes the unfinished index (a fatal signal may
        # leave it, never valid: see the kill -9 below).
        if [ "$where" = "index build" ] && { [ "$sig" = TERM ] || [ "$sig" = HUP ]; } &&
            [ -e "$WORK/HUGE.X" ]; then
            fail "an index file is left after SIG$sig during the build"
        fi
    done
    ok "at the $where: $signals"
done

step "SIGTERM with an open log"
data="$WORK/sig.txt"
run_peldra "$data"
expect_row 1 "Count: 2"
keys Enter
expect_row 2 "File name"
keys F7
expect_row 25 "Output log file name: "
type_text picks.txt
keys Enter
expect "Record written to log file"
kill -TERM "$(program_pid)"
expect_exit 0
expect_stty_restored
[ -f "$WORK/PICKS.TXT" ] || fail "no log file after SIGTERM (files: $(ls "$WORK" | tr '\n' ' '))"
[ "$(wc -l <"$WORK/PICKS.TXT")" -eq 3 ] ||
    fail "the log holds $(wc -l <"$WORK/PICKS.TXT") lines after SIGTERM, expected 3: $(od -c "$WORK/PICKS.TXT" | head)"
head -1 "$WORK/PICKS.TXT" | grep -q "^GAMES/CARDS" || fail "the log's first line is '$(head -1 "$WORK/PICKS.TXT")'"
ok "SIGTERM writes out the open log (3 lines)"

# A file size limit: the program runs through a wrapper that sets it.
limited() {
    printf '#!/usr/bin/env bash\nulimit -f %s\nexec %q "$@"\n' "$1" "$PELDRA" >"$WORK/limited.sh"
    chmod +x "$WORK/limited.sh"
}
with_limit() {
    local saved="$PELDRA"
    PELDRA="$WORK/limited.sh"
    run_peldra "$@"
    PELDRA="$saved"
}

# write_entries N: F7 on the first N files of a long file list, into LOG.TXT.
write_entries() {
    keys Enter
    expect_row 2 "File name"
    keys F7
    expect_row 25 "Output log file name: "
    type_text log.txt
    keys Enter
    expect_row 25 "Record written to log file"
    local i
    for i in $(seq 2 "$1"); do
        keys Down F7
        expect_row 1 "Current: $i"
        expect_row 25 "Record written to log file"
    done
}
{
    for i in $(seq 1 12); do
        crlf "$(printf '"MANY/","FILES","FILE%02d.ZIP",,%d,A,930101,"Entry number %d of the log"' "$i" $((i * 100)) "$i")"
    done
} >"$WORK/many.txt"
# The twelve records as the log holds them, line ends as LF.
expected_log() {
    local i
    for i in $(seq 1 12); do
        printf 'MANY/FILES\n%-12s %7d  A  930101  %-46s\n\n' "FILE$(printf %02d "$i").ZIP" $((i * 100)) "Entry number $i of the log"
    done
}
expected_log >"$WORK/log.expected"

step "ulimit -f during the index write"
# 6000 directories: an index of 228016 bytes, more than 100 KiB.
awk 'BEGIN { for (i = 0; i < 6000; i++)
    printf "\"DIRS/\",\"D%05d\",\"F.ZIP\",,1,A,930101,\"x\"\r\n", i }' >"$WORK/dirs.txt"
data="$WORK/dirs.txt"
limited 100
E2E_REDIRECT="2>err" with_limit "$data"
expect_exit 1 20
grep -q "Error writing index file" "$WORK/err" || fail "standard error does not report the index write: $(cat "$WORK/err")"
[ ! -e "$WORK/DIRS.X" ] || fail "a partial index file is left ($(stat -c %s "$WORK/DIRS.X") bytes)"
expect_stty_restored
run_peldra "$data"
expect_row 1 "Count: 6000" 20
keys F10
expect_exit 0
ok "ulimit -f during the index write: '$(head -1 "$WORK/err")', no index left"

step "ulimit -f during the log write"
data="$WORK/many.txt"
rm -f "$WORK/MANY.X" "$WORK/LOG.TXT"
run_peldra "$data" # builds the index without a limit
expect_row 1 "Count: 1"
keys F10
expect_exit 0
limited 1
with_limit "$data"
expect_row 1 "Count: 1"
write_entries 12
keys F8
expect_row 25 "Error closing text file"
keys F10 F10
expect_exit 0
expect_stty_restored
[ "$(stat -c %s "$WORK/LOG.TXT")" -le 1024 ] || fail "the log grew past the limit"
ok "ulimit -f during the log write: 'Error closing text file', the log stays open"

step "SIGTERM with a log that cannot be written"
rm -f "$WORK/LOG.TXT" "$WORK/PELDRA.RES"
E2E_REDIRECT="2>err" with_limit "$data"
expect_row 1 "Count: 1"
write_entries 12
kill -TERM "$(program_pid)"
expect_exit 1
expect_stty_restored
heading="$(head -n 1 "$WORK/err")"
[ "$heading" = "peldra: Log entries that could not be written to LOG.TXT:" ] ||
    fail "standard error does not begin by naming the log: '$heading'"
{ tr -d '\r' <"$WORK/LOG.TXT"; tail -n +2 "$WORK/err"; } >"$WORK/log.got"
cmp -s "$WORK/log.got" "$WORK/log.expected" ||
    fail "the log and standard error do not hold every entry: $(diff "$WORK/log.expected" "$WORK/log.got" | head)"
[ ! -e "$WORK/PELDRA.RES" ] || fail "a rescue file was written although standard error took the text"
ok "SIGTERM with an unwritable log: '$heading' and the rest on standard error, exit 1"

step "terminal gone with a log that cannot be written"
rm -f "$WORK/LOG.TXT" "$WORK/PELDRA.RES"
with_limit "$data"
expect_row 1 "Count: 1"
write_entries 12
pid="$(program_pid)" || fail "cannot find the program's process"
tm kill-server
poll 10 sh -c "! kill -0 $pid 2>/dev/null" || fail "the program did not end when its terminal went away"
[ -f "$WORK/PELDRA.RES" ] || fail "no rescue file (files: $(ls "$WORK" | tr '\n' ' '))"
{ cat "$WORK/LOG.TXT" "$WORK/PELDRA.RES"; } | tr -d '\r' >"$WORK/log.got"
cmp -s "$WORK/log.got" "$WORK/log.expected" ||
    fail "the log and the rescue file do not hold every entry: $(diff "$WORK/log.expected" "$WORK/log.got" | head)"
ok "terminal gone with an unwritable log: the rest in PELDRA.RES"

step "SIGINT"
data="$WORK/sig.txt"
run_peldra "$data"
expect_row 1 "Count: 2"
pid="$(program_pid)" || fail "cannot find the program's process"
keys C-c
kill -INT "$pid" || fail "kill -INT missed the program"
# Keys are taken in order: the Down comes after Ctrl-C and the signal.
keys Down
expect_highlight "UTILS/DISK"
row_has 1 "Current: 2" || fail "row 1 after Down: '$(row 1)'"
running || fail "the program ended on SIGINT"
keys F10
expect_exit 0
expect_stty_restored
ok "Ctrl-C and SIGINT do not end the program; it still answers keys"

step "SIGTERM, SIGHUP and SIGINT during a script's index build"
data="$WORK/huge.txt"
for entry in "--list:TERM:143" "--list:HUP:129" "--list:INT:130" "--find:TERM:143"; do
    mode="${entry%%:*}" rest="${entry#*:}"
    sig="${rest%%:*}" want="${rest##*:}"
    args="$mode"
    [ "$mode" = --find ] && args="--find generated"
    rm -f "$WORK/HUGE.X"
    # A job of its own (set -m): a background job would start with SIGINT ignored.
    set -m
    # shellcheck disable=SC2086  # the words
    "$PELDRA" $args "$data" </dev/null >"$WORK/out" 2>"$WORK/err" &
    pid=$!
    set +m
    poll 20 test -e "$WORK/HUGE.X" || fail "$mode: no index file was created"
    # Stopped while the index is empty or holds only its header of zeros:
    # the build has not finished.
    kill -STOP "$pid"
    case "$(stat -c %s "$WORK/HUGE.X")" in
        0 | 16) ;;
        *) fail "$mode: the build was over before SIG$sig" ;;
    esac
    kill -"$sig" "$pid"
    kill -CONT "$pid"
    wait "$pid"
    rc=$?
    [ "$rc" = "$want" ] || fail "$mode, SIG$sig during the build: exit status $rc, expected $want"
    [ ! -e "$WORK/HUGE.X" ] || fail "$mode, SIG$sig during the build left an index"
    [ ! -s "$WORK/out" ] && [ ! -s "$WORK/err" ] || fail "$mode, SIG$sig: output '$(cat "$WORK/out" "$WORK/err")'"
done
ok "a script's build ended by SIGTERM, SIGHUP or SIGINT: no index left, the signal's status"

step "kill -9 during the index build"
start_at "index build"
size_before="$( [ -e "$WORK/HUGE.X" ] && stat -c %s "$WORK/HUGE.X" || echo none)"
kill -9 "$(program_pid)" || fail "kill -9 missed the program"
expect_exit 137
run_peldra "$data"
poll 60 sh -c "tmux -L '$E2E_SOCKET' capture-pane -p | grep -qE 'Count:|\\(N/Y\\)'" ||
    fail "the second start showed neither the list nor the rewrite question"
seen="the list"
if shows "(N/Y)"; then
    shows "Invalid index file" || shows "Index does not match" ||
        fail "the rewrite question without a reason"
    seen="$(screen | grep -oE 'Invalid index file|Index does not match the data file') and the rewrite question"
    keys y
fi
expect_row 1 "Count:" 60
keys F10
expect_exit 0
ok "kill -9 during the index build (index file: $size_before): the next start showed $seen"
finish
