#!/usr/bin/env bash
# The script modes need no terminal: run with no controlling terminal
# (setsid), standard input from /dev/null and the output in files, they
# build the index silently, print the same as in a terminal, send no
# terminal sequence anywhere, and end with grep's exit statuses.
set -u
. "$(dirname "$0")/lib.sh" test_scripts "$@"

cp "$SRC/data/sample.txt" "$WORK/sample.txt"
cd "$WORK" || fail "no work directory"

# notty COMMAND...: runs it in a session of its own, without a terminal.
notty() { setsid -w "$@" </dev/null; }

step "no terminal in the session"
notty sh -c ': </dev/tty' 2>/dev/null && fail "the session still has a terminal"

step "--find builds the index without a terminal"
notty "$PELDRA" --find readme sample.txt >found 2>err
rc=$?
[ "$rc" = 0 ] || fail "--find readme: exit status $rc, expected 0 ($(cat err))"
[ ! -s err ] || fail "standard error holds: $(cat err)"
[ -s SAMPLE.X ] || fail "no index file was written"
[ "$(sed -n 3p found)" = "" ] || fail "the third line of a record is not empty"
[ "$(($(wc -l <found) % 3))" = 0 ] || fail "the output is not made of three-line records"
grep -q $'\r' found && fail "the output has carriage returns"
grep -q $'\e' found err && fail "a terminal sequence was written"
ok "--find without a terminal: records of three lines, LF line ends, the index built"

step "the same in a terminal"
E2E_REDIRECT=">found.tty 2>err.tty" run_peldra --find readme sample.txt
expect_exit 0
cmp -s found found.tty || fail "the output differs when run in a terminal"
expect_stty_restored
ok "--find in a terminal prints the same and leaves the terminal as it was"

step "control bytes to a terminal"
printf 'AB,,X.ZIP,,1,B,930101,"esc\033[31mred\007bell"\r\n' >ctl.txt
E2E_REDIRECT="2>err" run_peldra --find esc ctl.txt
expect_exit 0
expect 'esc^[[31mred^Gbell'
notty "$PELDRA" --find esc ctl.txt >ctl.out 2>err
grep -q $'esc\e\[31mred\abell' ctl.out || fail "a file does not get the catalogue's bytes: $(od -c ctl.out | head -4)"
ok "control bytes: shown as ^[ on a terminal, as they are in a file"

step "--list and --select"
notty "$PELDRA" --list sample.txt >list 2>err
rc=$?
[ "$rc" = 0 ] || fail "--list: exit status $rc ($(cat err))"
[ "$(head -n 1 list)" = "$(printf 'ARCHIVE/LOGGING/PRO65\t991103\t149')" ] ||
    fail "--list first line: $(head -n 1 list | od -c | head -2)"
notty "$PELDRA" --list --select 99 sample.txt >selected 2>err
[ "$(wc -l <selected)" -lt "$(wc -l <list)" ] || fail "--select 99 kept every directory"
awk -F '\t' '$2 < "99" { exit 1 }' selected || fail "--select 99 kept an older directory"
ok "--list: one tab-separated line per directory; --select drops the older ones"

step "--check without a terminal"
printf 'UTILS/,DISK,FORMAT.ZIP,,1000,A,930101,Disk formatter\r\nGAMES/,CARDS,SOLITR.ZIP,AB,12345,B,920314,"Solitaire, with 5 variants"\r\n' >clean.txt
notty "$PELDRA" --check clean.txt >checked 2>err
rc=$?
[ "$rc" = 0 ] || fail "--check of a clean catalogue: exit status $rc ($(cat err))"
[ "$(cat checked)" = "2 lines, 2 directories, 0 problems" ] || fail "--check: $(cat checked)"
[ ! -e CLEAN.X ] || fail "--check wrote an index"
cat sample.txt sample.txt >twice.txt
notty "$PELDRA" --check twice.txt >checked 2>err
rc=$?
[ "$rc" = 1 ] || fail "--check of the sample twice over: exit status $rc, expected 1 ($(cat err))"
[ ! -s err ] || fail "standard error holds: $(cat err)"
[ "$(grep -c ' comes in 2 runs, at lines ' checked)" = 64 ] ||
    fail "--check does not report each of the 64 directories' second run"
grep -q '^5982: directory "WINDOWS/LOGGING/PATCH5" comes in 2 runs, at lines 2982, 5982$' checked ||
    fail "--check: no report at line 5982 of the second run"
tail -n 1 checked | grep -Eq '^6000 lines, 64 directories, [0-9]+ problems$' ||
    fail "--check summary: $(tail -n 1 checked)"
grep -q $'\r' checked && fail "the report has carriage returns"
ok "--check: a clean catalogue 0 and no index, the problems of another 1 with a summary"

step "exit statuses"
check() {
    local expected="$1"
    shift
    notty "$PELDRA" "$@" >out 2>err
    local rc=$?
    [ "$rc" = "$expected" ] || fail "$*: exit status $rc, expected $expected ($(cat err))"
}
check 1 --find xyzzyq sample.txt
check 2 --find readme missing.txt
grep -q "peldra: File not found" err || fail "no message for a missing data file: $(cat err)"
check 1 --list missing.txt
check 2 --find
check 2 --select 92 sample.txt
check 2 --check missing.txt
grep -q "peldra: File not found" err || fail "--check: no message for a missing data file: $(cat err)"
ok "exit statuses: 0 a match, 1 none, 2 an error for --find and --check; 1 a file error for --list"
