#!/usr/bin/env bash
# Catalogue text that would be control sequences if it reached the terminal:
# escape sequences, other control bytes, bytes 128-255, an overlong line, an
# unbalanced quote and a NUL byte. The pane title must not change, the bytes
# must show as code page 437 glyphs, and every column of the file line must
# stay where it belongs.
set -u
. "$(dirname "$0")/lib.sh" test_hostile "$@"

# Glyphs are only drawn as such in a UTF-8 locale.
E2E_ENV="LC_ALL=C.UTF-8"

# Bytes 128 to 255 in code page 437, in order (255 is a no-break space).
CP437_HIGH="ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■$(printf '\302\240')"
# chars FIRST COUNT: COUNT glyphs of CP437_HIGH from byte FIRST on.
chars() {
    local LC_ALL=C.UTF-8
    printf '%s' "${CP437_HIGH:$(($1 - 128)):$2}"
}
# bytes FIRST LAST: the raw bytes FIRST to LAST.
bytes() {
    local i
    for i in $(seq "$1" "$2"); do printf "\\$(printf %o "$i")"; done
}
# left WIDTH TEXT, right WIDTH TEXT: TEXT padded with blanks to WIDTH
# characters (printf pads by bytes, and glyphs take several bytes).
left() {
    local LC_ALL=C.UTF-8 s="$2"
    while [ ${#s} -lt "$1" ]; do s="$s "; done
    printf '%s' "$s"
}
right() {
    local LC_ALL=C.UTF-8 s="$2"
    while [ ${#s} -lt "$1" ]; do s=" $s"; done
    printf '%s' "$s"
}
# file_line NAME SIZE TYPE DATE DESCRIPTION: a file line as it must look.
file_line() {
    printf '%s %s  %s  %s  %s' "$(left 12 "$1")" "$(right 7 "$2")" "$(left 1 "$3")" \
        "$(left 6 "$4")" "$(left 46 "$5")"
}
# dir_line NAME NEWEST COUNT: a directory line as it must look.
dir_line() { printf '%s  %s   %s' "$(left 24 "$1")" "$(left 6 "$2")" "$(right 5 "$3")"; }

{
    printf '"EVIL/","","\033[2JX.TXT",,1,E,950101,"\033]0;HACKED\007 title"\r\n'
    printf '"EVIL/","","RED.TXT",,22,\033,950102,"\033[31mRED\033[2J\033[?1049l"\r\n'
    # Every control byte but LF, CR and 26 (which ends a text file).
    printf '"EVIL/","","CTRL.TXT",,333,C,950103,"'
    printf '\001\002\003\004\005\006\007\010\011\013\014\016\017\020\021\022\023\024\025\026\027\030\031\033\034\035\036\037'
    printf '"\r\n'
    printf '"EVIL/","","HIGH1.TXT",,4444,H,950104,"\177%s"\r\n' "$(bytes 128 172)"
    printf '"EVIL/","","HIGH2.TXT",,55555,H,950105,"%s"\r\n' "$(bytes 173 218)"
    printf '"EVIL/","","HIGH3.TXT",,666666,H,950106,"%s"\r\n' "$(bytes 219 255)"
    printf '"EVIL/","","BAD.TXT,,3,Q,950107,unbalanced quote\r\n'
    printf '"EVIL/","","NUL.TXT",,8,N,950108,"NUL\000BYTE"\r\n'
    printf '"OK/","","AFTER.TXT",,9,A,950109,"after the hostile lines"\r\n'
    printf '"\033]2;HACKED\007","","T.TXT",,10,T,950110,"title in a directory name"\r\n'
    printf '"LONG/","","LONG.TXT",,1,L,950111,"%s"\r\n' "$(printf 'x%.0s' $(seq 380))"
} >"$WORK/evil.txt"

step "directory list"
run_peldra evil.txt
expect_row 1 "$TITLE"
expect_row 2 "Directory name            Newest   Files"
[ "$(cols 3 2 41)" = "$(dir_line EVIL/ 950108 8)" ] || fail "row 3 is '$(row 3)'"
[ "$(cols 4 2 41)" = "$(dir_line OK/ 950109 1)" ] || fail "row 4 is '$(row 4)'"
[ "$(cols 5 2 41)" = "$(dir_line '←]2;HACKED•' 950110 1)" ] ||
    fail "row 5 (a directory name with a title sequence) is '$(row 5)'"
title="$(tm display -p '#{pane_title}')"
[ "$title" != "HACKED" ] || fail "the pane title became HACKED in the directory list"
ok "directory list: escape sequences in a directory name are shown as glyphs"

step "file list"
keys Enter
expect_row 1 "EVIL/"
expect_row 2 "File name       Size  T  Date    Description"
# check_row ROW EXPECTED WHAT
check_row() {
    [ "$(cols "$1" 2 80)" = "$2" ] || fail "$3: row $1 is
'$(cols "$1" 2 80)', expected
'$2'"
}
check_row 3 "$(file_line '←[2JX.TXT' 1 E 950101 '←]0;HACKED• title')" "escape sequences in a name and a description"
check_row 4 "$(file_line RED.TXT 22 '←' 950102 '←[31mRED←[2J←[?1049l')" "colour, clear and screen-switch sequences"
check_row 5 "$(file_line CTRL.TXT 333 C 950103 '☺☻♥♦♣♠•◘○♂♀♫☼►◄↕‼¶§▬↨↑↓←∟↔▲▼')" "control bytes"
check_row 6 "$(file_line HIGH1.TXT 4444 H 950104 "⌂$(chars 128 45)")" "bytes 127-172"
check_row 7 "$(file_line HIGH2.TXT 55555 H 950105 "$(chars 173 46)")" "bytes 173-218"
check_row 8 "$(file_line HIGH3.TXT 666666 H 950106 "$(chars 219 37)")" "bytes 219-255"
check_row 9 "$(file_line 'BAD.TXT,,3,Q' '' '' '' '')" "an unbalanced quote"
[ "$(cols 10 2 37)" = "$(file_line NUL.TXT 8 N 950108 NUL | cut -c1-36)" ] ||
    fail "a line with a NUL byte: row 10 is '$(row 10)'"
[ "$(cols 5 81 300)" = "" ] || fail "row 5 is wider than 80 columns"
title="$(tm display -p '#{pane_title}')"
[ "$title" != "HACKED" ] || fail "the pane title became HACKED in the file list"
# A clear-screen sequence would have removed the title line.
row_has 1 "Count: 8" || fail "row 1 is '$(row 1)'"
ok "file list: glyphs in the right columns, title unchanged"

step "overlong line"
keys Escape
expect_row 2 "Directory name"
keys Down Down Down Enter
expect_row 1 "LONG/"
check_row 3 "$(file_line LONG.TXT 1 L 950111 "$(printf 'x%.0s' $(seq 46))")" "a 400-character line"
ok "overlong line cut to its columns"

step "F10"
keys F10
expect_exit 0
expect_stty_restored
ok "F10 restores the terminal"

# The title check means something only if this tmux lets a pane set its title.
start_pane "printf '\\033]0;HACKED\\007'; exec sleep 600"
if poll 5 sh -c "[ \"\$(tmux -L '$E2E_SOCKET' display -p '#{pane_title}')\" = HACKED ]"; then
    ok "control: a raw title sequence does change the pane title"
else
    skip_part "the title checks (this tmux ignores title sequences)"
fi
finish
