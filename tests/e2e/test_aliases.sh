#!/usr/bin/env bash
# Names that come to stand for a file the program has open: /proc/self/fd/N
# and /dev/fd/N links for every descriptor from 3 to 9 given as the index or
# the colour file, a hard link made while the program waits at a question or
# runs, and files at the index's place that are no index of ours. Each leaves
# the catalogue, and every file that is no index of ours, byte for byte as it
# was, with the refusal the path check gives and the exit status it gives.
set -u
. "$(dirname "$0")/lib.sh" test_aliases "$@"

cd "$WORK" || exit 1
crlf 'GAMES/,CARDS,SOLITR.ZIP,AB,12345,B,920314,"Solitaire, 5 variants"' \
    'UTILS/,DISK,FORMAT.ZIP,,1000,A,930101,Disk formatter' >cat.txt
cp cat.txt cat.orig
# A catalogue that begins as an unfinished index does: 16 zero bytes.
{ head -c 16 /dev/zero; crlf 'ZERO/,,Z.ZIP,,1,B,930101,zeros first'; } >z.txt
cp z.txt z.orig
# And one that is, to the byte, a header of zeros and one record of ours.
{ head -c 16 /dev/zero; printf A; head -c 35 /dev/zero; printf '\001\001'; } >r.txt
[ "$(wc -c <r.txt)" = 54 ] || fail "the record-shaped catalogue is not 54 bytes"
cp r.txt r.orig

same() { cmp -s "$1" "$2" || fail "$1 changed ($(od -c "$1" | head -3))"; }
said() { grep -qF "$1" err 2>/dev/null || grep -qF "$1" <(screen); }

# at_rest: the start is done asking or failing: a question, the list, or the end.
at_rest() { exited || shows "(N/Y)" || shows "Count:"; }

refused=""
for kind in /proc/self/fd /dev/fd; do
    for n in 3 4 5 6 7 8 9; do
        step "$kind/$n as the index, Y to the rewrite"
        rm -f idx.x err
        ln -s "$kind/$n" idx.x
        E2E_REDIRECT="2>err" run_peldra cat.txt idx.x
        poll 10 at_rest || fail "the start came to no rest"
        if shows "(N/Y)"; then
            keys y
            expect_exit 1
            said "Index file is the data file" || fail "no refusal: $(cat err)"
            refused="$refused $kind"
        elif ! exited; then
            keys F10
            wait_exit
        fi
        same cat.txt cat.orig
        [ -L idx.x ] || fail "the link given as the index was replaced"

        step "$kind/$n as the index of a script"
        for c in z r; do
            rm -f i.x
            ln -s "$kind/$n" i.x
            "$PELDRA" --list $c.txt i.x </dev/null >out 2>err
            status=$?
            [ $status = 1 ] || fail "--list $c.txt: exit status $status ($(cat err))"
            same $c.txt $c.orig
            [ -L i.x ] || fail "the link given as the index was replaced"
        done
    done
    case "$refused" in *"$kind"*) ;; *) fail "no $kind/N reached the data file" ;; esac
done
ok "index links to every descriptor from 3 to 9: the catalogue unchanged"

saved=""
for kind in /proc/self/fd /dev/fd; do
    for n in 3 4 5 6 7 8 9; do
        step "$kind/$n as the colour file, F9 Right F2"
        rm -f col.con CAT.X err
        ln -s "$kind/$n" col.con
        E2E_REDIRECT="2>err" run_peldra cat.txt CAT.X ./col.con
        poll 10 at_rest || fail "the start came to no rest"
        if shows "Count:"; then
            keys F9
            expect "Color Modification Screen"
            keys Right F2
            sleep 0.3
            if shows "Configuration file is the data or index file"; then saved="$saved $kind"; fi
            if shows "Color Modification"; then keys Escape; sleep 0.2; fi
            keys F10
            wait_exit
        fi
        same cat.txt cat.orig
    done
    case "$saved" in *"$kind"*) ;; *) fail "no $kind/N colour file reached the data file" ;; esac
done
ok "colour file links to every descriptor: the save refused, the catalogue unchanged"

step "the colour file linked to the catalogue while the program runs"
rm -f CAT.X PELDRA.CON
run_peldra cat.txt
expect "Count: 2"
ln -f cat.txt PELDRA.CON
keys F9
expect "Color Modification Screen"
keys Right F2
expect "Configuration file is the data or index file"
keys F10
expect_exit 0
same cat.txt cat.orig
ok "a colour file linked after the start is not written"

step "the index linked to the catalogue while the rewrite question waits"
rm -f PELDRA.CON
printf 'no index of ours' >CAT.X
E2E_REDIRECT="2>err" run_peldra cat.txt
expect "Want to rewrite this index file (N/Y)?"
ln -f cat.txt CAT.X
keys y
expect_exit 1
grep -qF "Index file is the data file" err || fail "standard error: $(cat err)"
same cat.txt cat.orig
ok "a link made at the question is refused"

step "the log linked to the catalogue while the append question waits"
rm -f CAT.X
echo "an older log" >picks.log
run_peldra cat.txt
expect "Count: 2"
keys Enter
expect "SOLITR.ZIP"
keys F7
expect "Output log file name:"
type_text picks.log
keys Enter
expect "Append to existing log file (N/Y)?"
ln -f cat.txt picks.log
keys y
expect "Log file must not be the data, index or configuration file"
keys F10
expect_exit 0
same cat.txt cat.orig
ok "a log linked at the question is refused"

# Files at the index's place that only look like an unfinished index.
step "files that are no index of ours, named to a script"
head -c 16 /dev/zero >important.bin
echo precious >>important.bin
truncate -s 1M disk.img
: >empty.bin
for f in important.bin disk.img empty.bin; do
    cp "$f" "$f.orig"
    for mode in --list "--find=solitaire"; do
        "$PELDRA" "$mode" cat.txt "./$f" </dev/null >out 2>err
        status=$?
        want=1
        [ "$mode" = --list ] || want=2
        [ $status = $want ] || fail "$mode on $f: exit status $status"
        grep -qF "Invalid index file" err || fail "$mode on $f: $(cat err)"
        same "$f" "$f.orig"
    done
done
ok "a script writes over no file that is not its own index"
finish
