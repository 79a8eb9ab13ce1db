#!/usr/bin/env bash
# Commands in a real terminal: Find across directories (F5), writing an entry
# to the log and closing it (F7, F8), and saving a changed colour (F9, F2);
# the log file and the configuration file are checked byte for byte.
set -u
. "$(dirname "$0")/lib.sh" test_commands "$@"

{
    crlf '"GAMES/","CARDS","SOLITR.ZIP",AB,12345,B,920314,"Solitaire, with 5 variants"'
    crlf '"GAMES/","CARDS","POKER.ZIP",AB,2345,B,920315,"Poker for two"'
    crlf '"UTILS/","DISK","FORMAT.ZIP",,1000,A,930101,"Disk formatter"'
    crlf '"TEXT/","","INDEX.TXT",,500,T,940101,"List of files"'
    crlf '"TEXT/","","ABOUT.TXT",,999,T,940102,"The archive ReadMe, first part"'
} >"$WORK/cat.txt"

step "F5"
run_peldra cat.txt
expect_row 1 "Count: 3"
expect_highlight "GAMES/CARDS"
keys F5
expect_row 25 "Search for string: "
type_text readme
keys Enter
expect_row 1 "TEXT/"
expect_row 2 "File name"
expect_highlight "ABOUT.TXT"
row_has 1 "Current: 2" || fail "row 1 after the search: '$(row 1)'"
ok "F5 finds the text in a later directory and highlights the match"

step "F7"
keys F7
expect_row 25 "Output log file name: "
type_text picks.txt
keys Enter
expect "Record written to log file"
keys F8
expect "Log file closed"
[ -f "$WORK/PICKS.TXT" ] || fail "no log file PICKS.TXT after F8 (files: $(ls "$WORK" | tr '\n' ' '))"
keys F10
expect_exit 0
expect_stty_restored
{
    printf 'TEXT/\r\n'
    printf '%-12s %7s  %-1s  %-6s  %-46s\r\n' ABOUT.TXT 999 T 940102 "The archive ReadMe, first part"
    printf '\r\n'
} >"$WORK/log.expected"
cmp "$WORK/PICKS.TXT" "$WORK/log.expected" >/dev/null ||
    fail "log file bytes differ; got:
$(od -c "$WORK/PICKS.TXT")
expected:
$(od -c "$WORK/log.expected")"
ok "F7 writes the entry, F8 closes the log"

step "F9"
run_peldra cat.txt
expect_row 1 "Count: 3"
keys F9
expect "Color Modification Screen"
keys Right
keys F2
expect "Configuration file created"
expect_row 2 "Directory name"
keys F10
expect_exit 0
expect_stty_restored
[ -f "$WORK/PELDRA.CON" ] || fail "no PELDRA.CON beside the data file (files: $(ls "$WORK" | tr '\n' ' '))"
# Defaults with the first foreground raised from 7 to 8.
printf 'PELCFG01\010\000\003\000\000\003\013\000\013\000\007\000\017\000' >"$WORK/con.expected"
[ "$(wc -c <"$WORK/PELDRA.CON")" -eq 22 ] || fail "PELDRA.CON has $(wc -c <"$WORK/PELDRA.CON") bytes, expected 22"
[ "$(head -c 8 "$WORK/PELDRA.CON")" = "PELCFG01" ] || fail "PELDRA.CON does not begin with PELCFG01"
[ "$(od -An -tu1 -j8 -N1 "$WORK/PELDRA.CON" | tr -d ' ')" = 8 ] ||
    fail "byte 8 of PELDRA.CON is $(od -An -tu1 -j8 -N1 "$WORK/PELDRA.CON"), expected 8"
cmp -s "$WORK/PELDRA.CON" "$WORK/con.expected" ||
    fail "PELDRA.CON is $(od -An -tu1 "$WORK/PELDRA.CON"), expected $(od -An -tu1 "$WORK/con.expected")"
ok "F9, Right, F2 saves the changed colour in PELDRA.CON"
finish
