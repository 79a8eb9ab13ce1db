#!/usr/bin/env bash
# File locations in a real terminal: what each location the user gives opens
# (long names, no extension, spaces, mixed case, long paths, a logical name,
# two names with the same cut or in two cases, in the full screen and in
# --list), the starts that would overwrite a file the
# program reads (each leaves every file byte for byte as it was), and data,
# index and configuration files that are no regular files (never waited on).
set -u
. "$(dirname "$0")/lib.sh" test_locations "$@"

# catalogue FILE DIRECTORY: a one-line catalogue whose directory tells it apart.
catalogue() {
    mkdir -p "$(dirname "$WORK/$1")"
    crlf "\"$2\",,F.ZIP,,100,B,920101,\"a file\"" >"$WORK/$1"
}

# opens LABEL DIRECTORY INDEX ARG...: the start shows the catalogue holding
# DIRECTORY, F10 ends it with status 0, and the index file is at INDEX.
opens() {
    local label="$1" directory="$2" index="$3"
    shift 3
    step "$label"
    E2E_REDIRECT="2>err" run_peldra "$@"
    expect_row 1 "Count: 1 " 15
    expect_row 3 "$directory"
    keys F10
    expect_exit 0
    [ -f "$WORK/$index" ] || fail "no index file at $index ($(cd "$WORK" && find . -iname '*.X'))"
    [ ! -s "$WORK/err" ] || fail "standard error holds: $(cat "$WORK/err")"
    ok "$label opens $directory, index $index"
}

deep="f5/$(printf 'a%.0s' $(seq 60))/$(printf 'b%.0s' $(seq 30))"
longdir="f6/$(printf 'd%.0s' $(seq 70))"
catalogue f1/my-catalogue-2024.txt LONGNAME
catalogue f2/catalog NOEXT
catalogue "f3/my cat.txt" SPACES
catalogue f4/Mixed.Txt MIXED
catalogue "$deep/cat.txt" DEEP
catalogue "$longdir/c.txt" LONGDIR
catalogue f7/list-of-files.txt LOGICAL

opens "long name" LONGNAME f1/MY-CATAL.X f1/my-catalogue-2024.txt
opens "no extension" NOEXT f2/CATALOG.X f2/catalog
opens "spaces" SPACES "f3/MY CAT.X" "f3/my cat.txt"
opens "mixed case" MIXED f4/MIXED.X f4/Mixed.Txt
# Cut at 79 characters the DOS form ends in the b's: the index takes the
# data file's own name instead, in the data file's directory.
opens "path over 79 characters" DEEP "$deep/CAT.X" "$deep/cat.txt"
opens "directory over 65 characters" LONGDIR "$longdir/C.X" "$longdir/c.txt"
opens "a directory as the location" LONGNAME f1/MY-CATAL.X f1/my-catalogue-2024.txt f1
E2E_ENV="ARC=$WORK/f7/" opens "logical name" LOGICAL f7/LIST-OF-.X ARC:list-of-files.txt

step "two names with the same cut"
catalogue f8/catalogue-a.txt AYE
catalogue f8/catalogue-b.txt BEE
opens "the second of two names with the same cut" BEE f8/b.x f8/catalogue-b.txt f8/b.x
E2E_REDIRECT="2>err" run_peldra f8/catalogue-a.txt
expect_exit 1
grep -qF "Shortened name stands for two files" "$WORK/err" || fail "standard error: $(cat "$WORK/err")"
grep -qF "second argument or in PELNDX" "$WORK/err" || fail "no advice: $(cat "$WORK/err")"
[ ! -e "$WORK/f8/CATALOGU.X" ] || fail "an index was made for one of the two"
ok "a default index for two names with the same cut is refused, with advice"

# shared LABEL DIRECTORY DATAFILE: the default index that DATAFILE would
# share with another file of DIRECTORY is refused in the full screen and in
# --list (status 1) and --find (status 2), the report on standard error, no
# index written.
shared() {
    local label="$1" directory="$2" data="$3"
    step "$label: the full screen"
    E2E_REDIRECT="2>err" run_peldra "$data"
    expect_exit 1
    grep -qF "Shortened name stands for two files" "$WORK/err" ||
        fail "standard error: $(cat "$WORK/err")"
    [ -z "$(find "$WORK/$directory" -iname '*.x')" ] || fail "an index was written"
    step "$label: --list"
    (cd "$WORK" && "$PELDRA" --list "$data" >out 2>err </dev/null)
    local rc=$?
    [ "$rc" = 1 ] || fail "exit status $rc, expected 1 ($(cat "$WORK/err"))"
    grep -qF "Shortened name stands for two files" "$WORK/err" ||
        fail "standard error: $(cat "$WORK/err")"
    grep -qF "second argument or in PELNDX" "$WORK/err" || fail "no advice: $(cat "$WORK/err")"
    [ ! -s "$WORK/out" ] || fail "standard output holds: $(cat "$WORK/out")"
    [ -z "$(find "$WORK/$directory" -iname '*.x')" ] || fail "an index was written"
    (cd "$WORK" && "$PELDRA" --find file "$data" >out 2>err </dev/null)
    rc=$?
    [ "$rc" = 2 ] || fail "--find: exit status $rc, expected 2 ($(cat "$WORK/err"))"
    grep -qF "Shortened name stands for two files" "$WORK/err" ||
        fail "--find: standard error: $(cat "$WORK/err")"
    [ -z "$(find "$WORK/$directory" -iname '*.x')" ] || fail "--find wrote an index"
    ok "$label: refused in the full screen, --list and --find, no index written"
}

catalogue f9/cat.txt LOWER
catalogue f9/CAT.TXT UPPER
shared "two names in two cases" f9 f9/cat.txt
shared "two names in two cases, the other" f9 f9/CAT.TXT
opens "the exact spelling of two, the index named" LOWER f9/lower.x f9/cat.txt f9/lower.x

# A folder path of 120 characters: the cut at 79 leaves no file name.
far="f10/$(printf 'e%.0s' $(seq 70))/$(printf 'g%.0s' $(seq 45))"
catalogue "$far/catalogue-2024.txt" YEAR24
catalogue "$far/catalogue-2025.txt" YEAR25
catalogue "$far/cat.txt" FARCAT
shared "two names with the same cut in a long folder" "$far" "$far/catalogue-2024.txt"
opens "a third name in the long folder" FARCAT "$far/CAT.X" "$far/cat.txt"

# ---------------------------------------------------------------------------
# Same file: every start is refused (status 1, one report) and no file changes.

mkdir -p "$WORK/s"
crlf '"GAMES/","CARDS","SOLITR.ZIP",AB,12345,B,920314,"Solitaire"' >"$WORK/s/cat.txt"
printf 'old index' >"$WORK/s/old.x"
ln "$WORK/s/cat.txt" "$WORK/s/hard.x"
ln -s cat.txt "$WORK/s/sym.x"
sums() { (cd "$WORK/s" && find . -type f -o -type l | sort | xargs md5sum && ls -l | md5sum); }
before="$(sums)"

# refused LABEL MESSAGE ARG...
refused() {
    local label="$1" message="$2"
    shift 2
    step "$label"
    E2E_REDIRECT="2>err" run_peldra "$@"
    expect_exit 1
    grep -qF "$message" "$WORK/err" || fail "standard error: $(cat "$WORK/err")"
    [ "$(sums)" = "$before" ] || fail "a file changed"
    ok "$label: refused ($message), every file unchanged"
}
refused "index argument is the data file" "Index file is the data file" s/cat.txt s/cat.txt
refused "index argument names the data file in another case" "Index file is the data file" \
    s/cat.txt s/CAT.TXT
E2E_ENV="PELNDX=$WORK/s/cat.txt" refused "PELNDX is the data file" "Index file is the data file" \
    s/cat.txt
E2E_ENV="PELSRC=s/cat.txt PELNDX=s/cat.txt" refused "PELSRC and PELNDX the same" \
    "Index file is the data file"
refused "hard link as the index" "Index file is the data file" s/cat.txt s/hard.x
refused "symbolic link as the index" "Index file is the data file" s/cat.txt s/sym.x
refused "configuration is the data file" "Configuration file is the data or index file" \
    s/cat.txt s/old.x s/cat.txt
refused "configuration is the index file" "Configuration file is the data or index file" \
    s/cat.txt s/old.x s/old.x
refused "configuration is a link to the data file" "Configuration file is the data or index file" \
    s/cat.txt s/old.x s/sym.x

step "log names"
run_peldra s/cat.txt s/new.x
expect_row 1 "Count: 1 "
keys Enter
expect_row 2 "File name"
for name in s/cat.txt s/NEW.X s/peldra.con s/hard.x s/sym.x; do
    keys F7
    expect_row 25 "Output log file name: "
    type_text "$name"
    keys Enter
    expect "Log file must not be the data, index or configuration file"
done
keys F10
expect_exit 0
rm "$WORK/s/new.x"
[ "$(sums)" = "$before" ] || fail "a file changed"
ok "log names of the data, index and configuration files and their links are refused"

# ---------------------------------------------------------------------------
# No regular file: an error line at once, never a wait.

mkdir -p "$WORK/o/dir/FILCAT.IDX"
mkfifo "$WORK/o/fifo" "$WORK/o/fifo.x" "$WORK/o/fifo.con"
cp "$WORK/s/cat.txt" "$WORK/o/cat.txt"

# odd LABEL FIRST-LINE MESSAGE ARG...: status 1 within 5 s.
odd() {
    local label="$1" first="$2" message="$3"
    shift 3
    step "$label"
    E2E_REDIRECT="2>err" run_peldra "$@"
    expect_exit 1 5
    grep -qF "$first" "$WORK/err" || fail "standard error: $(cat "$WORK/err")"
    grep -qF "$message" "$WORK/err" || fail "standard error: $(cat "$WORK/err")"
    ok "$label: $(head -c 200 "$WORK/err" | tr '\n' ' ')"
}
odd "FIFO as the data file" "Error reading data file O/FIFO.IDX (o/fifo)" "Access denied" o/fifo
odd "directory as the data file" "Error reading data file O/DIR/FILCAT.IDX" "Access denied" o/dir
odd "/dev/zero as the data file" "Error reading data file /DEV/ZERO" "Access denied" /dev/zero
odd "FIFO as the index file" "Error reading index file O/FIFO.X" "Access denied" o/cat.txt o/fifo.x
odd "FIFO as the configuration file" "Error reading configuration file O/FIFO.CON" \
    "Access denied" o/cat.txt o/cat.x o/fifo.con
odd "/dev/zero as the index file" "Error reading index file /DEV/ZERO" "Access denied" \
    o/cat.txt /dev/zero
finish
