#!/usr/bin/env bash
# Start-up and the ways the program refuses to start: a missing data file,
# output that is not a terminal, --version, --help, "--" before a data file
# called --help, and a terminal smaller than 80x24.
set -u
. "$(dirname "$0")/lib.sh" test_startup "$@"

crlf '"GAMES/","CARDS","SOLITR.ZIP",AB,12345,B,920314,"Solitaire, with 5 variants"' >"$WORK/cat.txt"

step "missing data file"
run_peldra missing.txt
wait_exit
[ "$(exit_status)" = 1 ] || fail "exit status $(exit_status) for a missing data file, expected 1"
# The full-screen output is gone once the terminal is restored; what stays in
# the pane is what was printed on standard error after it.
expect "peldra: Error reading data file MISSING.TXT"
expect "peldra: File not found"
expect "EXIT=1"
expect_stty_restored
# The same run with standard error in a file: the two lines are there.
E2E_REDIRECT="2>err" run_peldra missing.txt
expect_exit 1
printf 'peldra: Error reading data file MISSING.TXT\npeldra: File not found\n' >"$WORK/err.expected"
cmp -s "$WORK/err" "$WORK/err.expected" ||
    fail "standard error holds '$(cat "$WORK/err")', expected the two error lines"
ok "missing data file: message on standard error, exit 1, terminal restored"

step "standard output not a terminal"
E2E_REDIRECT=">out 2>err" run_peldra cat.txt
wait_exit
[ "$(exit_status)" = 2 ] || fail "exit status $(exit_status) with standard output redirected, expected 2"
[ "$(wc -l <"$WORK/err")" -eq 1 ] || fail "expected one line on standard error, got: $(cat "$WORK/err")"
grep -q "not a terminal" "$WORK/err" || fail "standard error does not say 'not a terminal': $(cat "$WORK/err")"
[ ! -s "$WORK/out" ] || fail "something was written to standard output: $(od -c "$WORK/out" | head -3)"
[ ! -e "$WORK/CAT.X" ] || fail "an index file was created although the terminal cannot be used"
ok "standard output not a terminal: one line on standard error, exit 2"

step "--version"
out="$("$PELDRA" --version </dev/null 2>&1)"
rc=$?
[ "$rc" = 0 ] || fail "--version exit status $rc"
[[ "$out" =~ ^PELDRA\ [0-9]+(\.[0-9]+)*$ ]] || fail "--version printed '$out'"
ok "--version"

step "--help"
out="$("$PELDRA" --help </dev/null 2>&1)"
rc=$?
[ "$rc" = 0 ] || fail "--help exit status $rc"
for word in Usage PELSRC PELNDX PELCFG PELDRA; do
    grep -q "$word" <<<"$out" || fail "--help does not mention $word: $out"
done
ok "--help"

step "-- --help"
run_peldra -- --help
wait_exit
[ "$(exit_status)" = 1 ] || fail "exit status $(exit_status) for -- --help (a missing data file), expected 1"
expect "peldra: Error reading data file --HELP"
expect "peldra: File not found"
not_shows "Usage" || fail "-- --help printed the usage instead of taking --help as the data file"
expect_stty_restored
ok "-- --help takes --help as the data file"

for size in "60 20" "10 3"; do
    step "${size/ /x} terminal"
    E2E_REDIRECT="2>err" E2E_SIZE="$size" run_peldra cat.txt
    wait_exit
    [ "$(exit_status)" != 0 ] || fail "exit status 0 on a ${size/ /x} terminal, expected non-zero"
    [ "$(wc -l <"$WORK/err")" -eq 1 ] || fail "expected one line on standard error on a ${size/ /x} terminal, got: $(cat "$WORK/err")"
    grep -q "80x24" "$WORK/err" || fail "the message does not name the 80x24 minimum: $(cat "$WORK/err")"
    expect_stty_restored
    ok "${size/ /x} terminal refused: $(cat "$WORK/err") (exit $(exit_status))"
done

step "300x100 terminal"
E2E_SIZE="300 100" run_peldra cat.txt
expect_row 1 "$TITLE"
expect_row 99 "F1-Help"
keys Enter
expect_row 2 "File name"
keys F10
expect_exit 0
expect_stty_restored
ok "300x100 terminal: the legend on row 99, browsing works"
finish
