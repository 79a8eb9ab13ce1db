#!/usr/bin/env bash
# Signals: SIGTERM and SIGHUP end the program with the terminal restored (and
# an open log written out); SIGINT never ends it; a kill -9 during the index
# build never leaves an index that is taken for a good one.
set -u
. "$(dirname "$0")/lib.sh" test_signals "$@"

{
    crlf '"GAMES/","CARDS","SOLITR.ZIP",AB,12345,B,920314,"Solitaire, with 5 variants"'
    crlf '"GAMES/","CARDS","POKER.ZIP",AB,2345,B,920315,"Poker for two"'
    crlf '"UTILS/","DISK","FORMAT.ZIP",,1000,A,930101,"Disk formatter"'
} >"$WORK/sig.txt"

# The program is started with the absolute path of its data file, which is
# unique to this run, so that pgrep finds it and nothing else.
data="$WORK/sig.txt"
program_pid() {
    local pids
    pids="$(pgrep -f -- "$data")"
    [ -n "$pids" ] && [ "$(echo "$pids" | wc -l)" -eq 1 ] || return 1
    echo "$pids"
}
running() { [ -n "$(pgrep -f -- "$data")" ]; }

for sig in TERM HUP; do
    for where in "directory list" "file list"; do
        step "SIG$sig in the $where"
        run_peldra "$data"
        expect_row 1 "Count: 2"
        if [ "$where" = "file list" ]; then
            keys Enter
            expect_row 2 "File name"
        fi
        pid="$(program_pid)" || fail "cannot find the program's process"
        kill -"$sig" "$pid"
        wait_exit 10
        [ "$(exit_status)" = 0 ] || fail "exit status $(exit_status) after SIG$sig, expected 0 (as F10)"
        expect_stty_restored
        running && fail "the program is still running after SIG$sig"
        ok "SIG$sig in the $where ends the program, terminal restored"
    done
done

step "SIGTERM with an open log"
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
wait_exit 10
expect_stty_restored
[ -f "$WORK/PICKS.TXT" ] || fail "no log file after SIGTERM (files: $(ls "$WORK" | tr '\n' ' '))"
[ "$(wc -l <"$WORK/PICKS.TXT")" -eq 3 ] ||
    fail "the log holds $(wc -l <"$WORK/PICKS.TXT") lines after SIGTERM, expected 3: $(od -c "$WORK/PICKS.TXT" | head)"
head -1 "$WORK/PICKS.TXT" | grep -q "^GAMES/CARDS" || fail "the log's first line is '$(head -1 "$WORK/PICKS.TXT")'"
ok "SIGTERM writes out the open log (3 lines)"

step "SIGINT"
run_peldra "$data"
expect_row 1 "Count: 2"
pid="$(program_pid)" || fail "cannot find the program's process"
keys C-c
sleep 0.5
kill -INT "$pid"
sleep 0.5
running || fail "the program ended on SIGINT"
exited && fail "the program ended on SIGINT (exit status $(exit_status))"
keys Down
expect_highlight "UTILS/DISK"
row_has 1 "Current: 2" || fail "row 1 after Down: '$(row 1)'"
keys F10
expect_exit 0
expect_stty_restored
ok "Ctrl-C and SIGINT do not end the program; it still answers keys"

step "kill -9 during the index build"
# 300000 lines in 6000 directories of 50 lines each.
big="$WORK/big.txt"
awk 'BEGIN { for (i = 0; i < 300000; i++)
    printf "\"BIG/\",\"D%05d\",\"F%06d.ZIP\",,%d,A,%06d,\"Generated file number %d\"\r\n",
        int(i / 50), i, i, 900101 + i % 28, i }' >"$big"
data="$big"
landed=""
for delay in 0 0.02 0.05 0.1; do
    rm -f "$WORK/BIG.X"
    run_peldra "$big"
    poll 10 program_pid >/dev/null || fail "the program did not start on the big catalogue"
    sleep "$delay"
    kill -9 "$(program_pid)" 2>/dev/null
    wait_exit 10
    # Killed after the index file was created and before it was complete?
    if [ -e "$WORK/BIG.X" ] && [ "$(stat -c %s "$WORK/BIG.X")" -ne $((16 + 38 * 6000)) ]; then
        landed="after ${delay}s, index file of $(stat -c %s "$WORK/BIG.X") bytes"
    fi
    run_peldra "$big"
    poll 20 sh -c "tmux -L '$E2E_SOCKET' capture-pane -p | grep -qE 'Count:|\\(N/Y\\)'" ||
        fail "the second start showed neither the list nor the rewrite question"
    seen="the list at once"
    if shows "(N/Y)"; then
        shows "Invalid index file" || shows "Index does not match" ||
            fail "the rewrite question without a reason"
        seen="$(screen | grep -oE 'Invalid index file|Index does not match the data file') and the rewrite question"
        keys y
    fi
    expect_row 1 "Count: 6000" 20
    keys F10
    expect_exit 0 10
    [ -z "$landed" ] || break
done
[ -n "$landed" ] || echo "test_signals: note: no kill -9 came during the index build"
ok "kill -9 during the index build ($landed): the next start showed $seen, then all 6000 directories"
exit 0
