#!/usr/bin/env bash
# The bundled sample catalogue in a real terminal: it opens, ENTER shows the
# first directory's files in 79-column lines, ESC comes back, F10 ends the
# program with exit status 0 and the terminal as it was.
set -u
. "$(dirname "$0")/lib.sh" test_sample "$@"

cp "$2/data/sample.txt" "$WORK/sample.txt"
first=$(head -n 1 "$WORK/sample.txt")
directories=$(awk -F, '{ d = $1 $2; gsub(/"/, "", d); if (d != last) n++; last = d } END { print n }' "$WORK/sample.txt")

step "directory list"
run_peldra sample.txt
expect_row 1 "Count: $directories" 20
row_has 2 " Directory name            Newest   Files" || fail "row 2 is '$(row 2)'"
ok "directory list with $directories directories"

step "file list"
keys Enter
expect_row 2 " File name       Size  T  Date    Description"
name=$(printf '%s' "$first" | awk -F, '{ n = $3; gsub(/"/, "", n); print n }')
row_has 3 " $name" || fail "row 3 is '$(row 3)', expected the file $name"
line=$(row 3)
[ "${#line}" -ge 80 ] || fail "row 3 is ${#line} columns wide"
ok "file list"

step "back and out"
keys Escape
expect_row 2 " Directory name            Newest   Files"
keys F10
expect_exit 0
expect_stty_restored
ok "exit"
finish
