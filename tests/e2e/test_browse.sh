#!/usr/bin/env bash
# Browsing in a real terminal: the directory list, the file list with its
# column layout, paging, stepping to the next directory, going back (also
# with ESC and a key in one write), the exit keys, and the index file kept
# between runs and rebuilt when the data file changes.
set -u
. "$(dirname "$0")/lib.sh" test_browse "$@"

desc46="Forty-six characters of description, exactly.."
desc60="A description of sixty characters that is cut to forty-six!!"
{
    crlf '"GAMES/","CARDS","SOLITR.ZIP",AB,12345,B,920314,"Solitaire, with 5 variants"'
    crlf "\"UTILS/\",\"DISK\",\"FILE01.ZIP\",,1234567,A,930101,\"$desc46\""
    crlf "\"UTILS/\",\"DISK\",\"FILE02.ZIP\",,7,A,930102,\"$desc60\""
    for i in $(seq 3 30); do
        crlf "$(printf '"UTILS/","DISK","FILE%02d.ZIP",,%d,A,9301%02d,"Disk tool number %d"' "$i" $((i * 1000)) $((i % 28 + 1)) "$i")"
    done
    crlf '"TEXT/","","README.TXT",,999,T,940101,"Readme for the archive"'
} >"$WORK/cat.txt"

# file_line NAME SIZE TYPE DATE DESCRIPTION: the 79 characters of a file line.
file_line() { printf '%-12s %7s  %-1s  %-6s  %-46s' "$1" "$2" "$3" "$4" "$5"; }

step "directory list"
run_peldra cat.txt
expect_row 1 "Count: 3"
row_has 1 "$TITLE" || fail "row 1 does not show the title: '$(row 1)'"
row_has 2 " Directory name            Newest   Files" || fail "row 2 is '$(row 2)'"
expect_row 3 "GAMES/CARDS"
expect_row 4 "UTILS/DISK"
expect_row 5 "TEXT/"
[ -s "$WORK/CAT.X" ] || fail "no index file CAT.X beside the data file"
expect_highlight "GAMES/CARDS"
ok "directory list"

step "file list"
keys Down
expect_highlight "UTILS/DISK"
keys Enter
expect_row 1 "Count: 30"
row_has 1 "UTILS/DISK" || fail "row 1 does not name the directory: '$(row 1)'"
row_has 2 " File name       Size  T  Date    Description" || fail "row 2 is '$(row 2)'"
# The file line starts at screen column 2 and fills columns 2 to 80.
want="$(file_line FILE01.ZIP 1234567 A 930101 "$desc46")"
[ "$(cols 3 2 80)" = "$want" ] || fail "row 3 is '$(cols 3 2 80)', expected '$want'"
want="$(file_line FILE02.ZIP 7 A 930102 "${desc60:0:46}")"
[ "$(cols 4 2 80)" = "$want" ] || fail "row 4 is '$(cols 4 2 80)', expected '$want'"
[ "$(cols 3 2 13)" = "FILE01.ZIP  " ] || fail "the name is not in columns 2-13 of row 3"
[ "$(cols 4 15 21)" = "      7" ] || fail "the size does not end at column 21: '$(cols 4 14 22)'"
[ "$(cols 4 24 24)" = "A" ] || fail "the type is not in column 24: '$(cols 4 22 26)'"
[ "$(cols 4 27 32)" = "930102" ] || fail "the date does not start at column 27: '$(cols 4 25 34)'"
[ "$(cols 3 35 80)" = "$desc46" ] || fail "the description is not in columns 35-80: '$(cols 3 33 80)'"
[ "$(cols 3 81 200)" = "" ] || fail "row 3 is wider than the screen"
expect_highlight "FILE01.ZIP"
ok "file list columns"

step "PgDn"
keys NPage
expect_row 3 "FILE22.ZIP"
expect_highlight "FILE22.ZIP"
row_has 1 "Current: 22" || fail "row 1 after PgDn: '$(row 1)'"
ok "PgDn scrolls"

step "Ctrl-PgDn"
keys C-NPage
expect_row 1 "TEXT/"
row_has 1 "Count: 1" || fail "row 1 after Ctrl-PgDn: '$(row 1)'"
expect_row 3 "README.TXT"
ok "Ctrl-PgDn shows the next directory"

step "ESC"
keys Escape
expect_row 2 "Directory name"
expect_highlight "TEXT/"
row_has 1 "Current: 3" || fail "row 1 after ESC: '$(row 1)'"
ok "ESC returns with the last shown directory highlighted"

step "F10"
keys F10
expect_exit 0
expect_stty_restored
ok "F10 exits 0, terminal restored"

step "second start reads the index"
touch -d '1 hour ago' "$WORK/CAT.X"
cp "$WORK/CAT.X" "$WORK/index.before"
stamp="$(stat -c %Y "$WORK/CAT.X")"
run_peldra cat.txt
expect_row 1 "Count: 3"
not_shows "Creating index file" || fail "the index was rebuilt on the second start"
[ "$(stat -c %Y "$WORK/CAT.X")" = "$stamp" ] || fail "the index file was rewritten on the second start"
cmp -s "$WORK/CAT.X" "$WORK/index.before" || fail "the index file changed on the second start"
ok "second start reads the index without rebuilding"

step "Alt-n"
keys Enter
expect_row 1 "GAMES/CARDS"
expect_row 2 "File name"
keys M-n
expect_row 1 "UTILS/DISK"
row_has 1 "Count: 30" || fail "row 1 after Alt-n: '$(row 1)'"
ok "Alt-n steps to the next directory"

step "ESC and Down in one write"
# A paste or a slow link: ESC and Down arrive at once, and no Alt key has a
# meaning with Down: ESC, then Down.
keys Escape Down
expect_row 2 "Directory name"
expect_highlight "TEXT/"
row_has 1 "Current: 3" || fail "row 1 after ESC and Down: '$(row 1)'"
ok "ESC and Down in one write: back to the directory list, one row down"

step "ESC ESC in one write at a question"
keys Home Enter
expect_row 1 "GAMES/CARDS"
keys F5
expect_row 25 "Search for string: "
type_text "Disk tool"
keys Enter
expect_row 25 "Search remaining directories (N/Y)? "
# The first ESC answers the question, the second leaves the file list.
type_text $'\033\033'
expect_row 2 "Directory name"
expect_highlight "GAMES/CARDS"
not_shows "(N/Y)" || fail "the question is still asked"
ok "ESC ESC in one write: the question answered, then back to the directory list"

step "Alt-0"
keys M-0
expect_exit 0
expect_stty_restored
ok "Alt-0 exits like F10"

step "changed data file"
touch -d '2 hours ago' "$WORK/cat.txt"
run_peldra cat.txt
expect "Index does not match the data file"
expect "Error reading index file CAT.X"
expect_row 25 "Want to rewrite this index file (N/Y)? "
keys y
expect_row 1 "Count: 3"
expect_row 4 "UTILS/DISK"
[ "$(stat -c %Y "$WORK/CAT.X")" != "$stamp" ] || fail "the index file was not rewritten after y"
keys F10
expect_exit 0
expect_stty_restored
run_peldra cat.txt
expect_row 1 "Count: 3"
not_shows "(N/Y)" || fail "the rebuilt index was not accepted at the next start"
keys F10
expect_exit 0
ok "a changed data file brings the rewrite question; y rebuilds"
finish
