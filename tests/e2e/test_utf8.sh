#!/usr/bin/env bash
# A UTF-8 catalogue in a UTF-8 terminal: it is shown as UTF-8, every column
# lines up in cells (a wide character takes two), and a bidirectional
# control shows as U+FFFD instead of reaching the terminal.
set -u
export LANG=C.UTF-8 LC_ALL=C.UTF-8
. "$(dirname "$0")/lib.sh" test_utf8 "$@"

{
    printf '%s\r\n' 'CAFÉ,,RÉSUMÉ.TXT,,100,B,930101,Café € 中文 ok'
    printf '%s\r\n' 'CAFÉ,,A.ZIP,,2,B,930101,x‮y'
    printf '%s\r\n' '中文目录,,B.ZIP,,3,B,930102,plain'
} >"$WORK/cat.txt"

# cells_before ROW TEXT: the terminal cells of ROW before TEXT.
cells_before() {
    local line
    line="$(row "$1")"
    printf '%s' "${line%%"$2"*}" | wc -L
}

step "directory list"
E2E_ENV="LANG=C.UTF-8 LC_ALL=C.UTF-8" run_peldra cat.txt
expect_row 2 " Directory name            Newest   Files" 20
expect_row 3 " CAFÉ "
row_has 4 " 中文目录 " || fail "row 4 is '$(row 4)'"
[ "$(cells_before 3 930101)" = 27 ] || fail "row 3: the date is not in column 28: '$(row 3)'"
[ "$(cells_before 4 930102)" = 27 ] || fail "row 4: the date is not in column 28: '$(row 4)'"
ok "directory names in cells"

step "file list"
keys Enter
expect_row 2 " File name       Size  T  Date    Description"
expect_row 1 "    CAFÉ                        Count: 2"
row_has 3 " RÉSUMÉ.TXT       100  B  930101  Café € 中文 ok" || fail "row 3 is '$(row 3)'"
[ "$(cells_before 3 930101)" = 26 ] || fail "row 3: the date is not in column 27"
[ "$(cells_before 3 ok)" = 46 ] || fail "row 3: the description's cells are not its characters'"
row_has 4 "x�y" || fail "row 4 is '$(row 4)': the override reached the terminal"
ok "file lines in cells"

step "out"
keys F10
expect_exit 0
expect_stty_restored
ok "exit"
finish
