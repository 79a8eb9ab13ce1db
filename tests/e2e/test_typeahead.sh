#!/usr/bin/env bash
# Keys in the order typed while the program is busy: ESC and a key typed
# apart stay two keys (ESC cancels), while the same two pressed together are
# the Alt alternative, during a long Find and during a long index build.
set -u
. "$(dirname "$0")/lib.sh" test_typeahead "$@"

# Find: every description is 46 a's and b's, the text looked for 45 a's and
# a b, so every line is compared in full (a few seconds in the sanitizer
# build); the b's stand often enough that no pass over the file rules the
# text out.
a46="$(printf 'a%.0s' $(seq 46))"
ab46="aaaaaaaaaaaaaaaaaaaabaaaaaaaaaabaaaaaaaaaaaaaa"
yes "\"BIG/\",\"ONE\",\"FILE.ZIP\",,1000,A,930101,\"$ab46\"" | head -n 600000 >"$WORK/slow.txt"
run_peldra slow.txt
expect_row 1 "Count:" 30

# find_then KEYS...: starts the Find, sends the keys (a pause between two
# arguments), and waits for the Find to end.
find_then() {
    keys F5
    expect_row 25 "Search for string: "
    type_text "${a46%a}b"
    keys Enter
    expect "Searching" 5
    local k first=1
    for k in "$@"; do
        [ $first = 1 ] || sleep 0.3
        first=0
        keys "$k"
    done
    poll 30 not_searching || fail "the Find did not end"
}
not_searching() { ! row_has 1 "Searching"; }

step "Find: ESC, then n typed apart"
find_then Escape n
# ESC ended the Find at once; the n came after it, as a command key, and
# took the "Command canceled" message away. Alt-n would have let the Find
# run to its end.
sleep 0.5
not_shows "Search string not found" || fail "ESC and n typed apart did not cancel the Find"
ok "Find: ESC and n typed apart: ESC cancels"

step "Find: Alt-n"
find_then M-n
row_has 25 "Search string not found" || fail "Alt-n cancelled the Find: '$(row 25)'"
ok "Find: Alt-n pressed together is no ESC"
keys F10
expect_exit 0

# The index build: a catalogue large enough to take a second or more.
yes '"BIG/","ONE","FILE.ZIP",,1000,A,930101,"Generated file with a description to fill the line"' |
    head -n 3500000 >"$WORK/huge.txt"
for case in "Escape 1:cancel" "M-1:build"; do
    sent="${case%%:*}"
    want="${case##*:}"
    step "index build: $sent"
    rm -f "$WORK/HUGE.X"
    run_peldra huge.txt
    expect "Percent data remaining" 10
    first=1
    for k in $sent; do
        [ $first = 1 ] || sleep 0.3
        first=0
        keys "$k"
    done
    if [ "$want" = cancel ]; then
        expect_exit 0 30
        [ ! -e "$WORK/HUGE.X" ] || fail "an index file is left after ESC cancelled the build"
        ok "index build: ESC and 1 typed apart: ESC cancels the build"
    else
        expect_row 1 "Count:" 60
        exited && fail "the program ended"
        keys F10
        expect_exit 0
        ok "index build: Alt-1 pressed together is no ESC"
    fi
    rm -f "$WORK/HUGE.X"
done
finish
