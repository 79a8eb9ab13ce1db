#!/usr/bin/env bash
# The script modes need no terminal: run with no controlling terminal
# (setsid), standard input from /dev/null and the output in files, they
# build the index silently, print the same as in a terminal, send no
# terminal sequence anywhere, and end with grep's exit statuses; --tsv gives
# lines that cut and grep take field by field; a file size limit is the
# index write's error, a closed pipe ends them quietly, and an extra argument
# is a usage error.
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
E2E_REDIRECT="2>err" run_peldra --find esc --tsv ctl.txt
expect_exit 0
expect 'esc^[[31mred^Gbell'
ok "control bytes: shown as ^[ on a terminal (--tsv too), as they are in a file"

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

step "--find --tsv and --files --tsv in pipes"
notty "$PELDRA" --find readme --tsv sample.txt >found.tsv 2>err || fail "--find --tsv: $(cat err)"
[ "$(wc -l <found.tsv)" = "$(($(wc -l <found) / 3))" ] || fail "--find --tsv: not one line per match"
awk -F '\t' 'NF != 6 { exit 1 }' found.tsv || fail "--find --tsv: a line without six fields"
# The names and descriptions, without the file line's padding.
[ "$(cut -f 2 found.tsv)" = "$(sed -n '2~3p' found | cut -c 1-12 | sed 's/ *$//')" ] ||
    fail "--find --tsv | cut -f 2 is not the file names of --find"
[ "$(notty "$PELDRA" --find readme --tsv sample.txt | grep -c 'Readme first$')" = \
    "$(sed -n '2~3p' found | cut -c 34- | sed 's/ *$//' | grep -c 'Readme first$')" ] ||
    fail "--find --tsv | grep -c counts other descriptions"
grep -q 'Readme first$' found.tsv || fail "no description ends in 'Readme first'"
notty "$PELDRA" --files archive/savers/user --tsv sample.txt >files.tsv 2>err
rc=$?
[ "$rc" = 0 ] || fail "--files: exit status $rc ($(cat err))"
[ "$(wc -l <files.tsv)" = "$(awk -F '\t' '$1 == "ARCHIVE/SAVERS/USER" { n += $3 } END { print n }' list)" ] ||
    fail "--files: not the count that --list gives"
[ "$(cut -f 1 files.tsv | sort -u)" = "ARCHIVE/SAVERS/USER" ] || fail "--files: files of another directory"
ok "--tsv: one line of six fields per file, for cut and grep"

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
check 2 --tsv sample.txt
check 1 --files no/such/directory sample.txt
[ "$(cat err)" = "peldra: no/such/directory: Directory not found" ] || fail "--files: standard error holds '$(cat err)'"
check 2 --files archive --list sample.txt
ok "exit statuses: 0 a match, 1 none, 2 an error for --find, --files and --check; 1 a file error for --list"

step "extra arguments"
# ARGUMENTS:THE FIRST EXTRA ONE
for entry in "a b c d:d" "--list a b c:c" "--find x a b c:c" "--list a b c d:c" "-- a b c d e:d"; do
    args="${entry%:*}" extra="${entry##*:}"
    # shellcheck disable=SC2086  # the words are the arguments
    check 2 $args
    [ "$(cat err)" = "peldra: extra argument '$extra'; see peldra --help" ] ||
        fail "$args: standard error holds '$(cat err)'"
done
ok "extra arguments: a usage error naming the first one, in every mode"

# 60000 directories: an index of 2.2 MB and more than a pipe holds of
# output, in either mode.
awk 'BEGIN { for (i = 0; i < 60000; i++)
    printf "\"DIRS/\",\"D%05d\",\"F%05d.ZIP\",,1,A,930101,\"x\"\r\n", i, i }' >big.txt

step "a file size limit during the index build"
for mode in --list "--find x"; do
    expected=1
    [ "$mode" = "--find x" ] && expected=2
    # shellcheck disable=SC2016,SC2086  # expanded by the inner shell; the words
    notty sh -c 'ulimit -f 100; exec "$0" "$@"' "$PELDRA" $mode big.txt >/dev/null 2>err
    rc=$?
    [ "$rc" = "$expected" ] || fail "$mode under ulimit -f: exit status $rc, expected $expected ($(cat err))"
    [ "$(head -n 2 err)" = "$(printf 'peldra: Error writing index file BIG.X\npeldra: Insufficient disk space')" ] ||
        fail "$mode under ulimit -f: standard error holds '$(cat err)'"
    [ ! -e BIG.X ] || fail "$mode under ulimit -f left an index of $(stat -c %s BIG.X) bytes"
done
ok "ulimit -f: 'Insufficient disk space' as on the screen, no index left, status 1 / 2"

step "a closed output pipe"
for mode in --list "--find x"; do
    expected=1 first="DIRS/D00000$(printf '\t')930101$(printf '\t')1"
    [ "$mode" = "--find x" ] && expected=2 first="DIRS/D00000"
    # shellcheck disable=SC2086  # the words
    "$PELDRA" $mode big.txt 2>err </dev/null | head -n 1 >first
    rc="${PIPESTATUS[0]}"
    [ "$rc" = "$expected" ] || fail "$mode | head -1: exit status $rc, expected $expected ($(cat err))"
    [ ! -s err ] || fail "$mode | head -1: standard error holds '$(cat err)'"
    [ "$(cat first)" = "$first" ] || fail "$mode | head -1 printed '$(cat first)'"
done
[ -s BIG.X ] || fail "no index was built"
ok "a closed pipe ends --list and --find quietly, status 1 / 2"
finish
