#!/usr/bin/env bash
# A terminal that changes size while the program runs: both list screens and
# help follow the new size (legend on the last row but one, messages on the
# last), the highlighted entry stays in view, a terminal below 80x24 shows a
# notice until it is large enough again; a pending message and an open
# prompt survive a resize. Also the mouse: wheel and clicks,
# sent as the bytes a terminal sends in the mouse mode the program asked for.
set -u
. "$(dirname "$0")/lib.sh" test_resize "$@"

{
    crlf '"GAMES/","CARDS","SOLITR.ZIP",AB,12345,B,920314,"Solitaire, with 5 variants"'
    for i in $(seq 1 30); do
        crlf "$(printf '"UTILS/","DISK","FILE%02d.ZIP",,%d,A,9301%02d,"Disk tool number %d"' "$i" $((i * 1000)) $((i % 28 + 1)) "$i")"
    done
    crlf '"TEXT/","","README.TXT",,999,T,940101,"Readme for the archive"'
} >"$WORK/cat.txt"

resize() {
    tm resize-window -x "$1" -y "$2" || fail "tmux could not resize the window to $1x$2"
    [ "$(tm display -p '#{window_width}x#{window_height}')" = "$1x$2" ] ||
        fail "the window is $(tm display -p '#{window_width}x#{window_height}') after resizing to $1x$2"
}

# highlighted_row: the screen row of the highlighted list entry.
highlighted_row() {
    tm capture-pane -p -e | grep -n -m1 -F "$(printf '\033[46m')" | cut -d: -f1
}

run_peldra cat.txt
expect_row 1 "Count: 3"
# resize-window only sticks with a manual window size.
tm set -g window-size manual

step "directory list at 100x40"
resize 100 40
expect_row 39 "F1-Help  F2-Select  F5-Find  F6-Next  F9-Color  F10-Exit"
row_has 2 "Directory name" || fail "row 2 is '$(row 2)'"
keys F6
expect_row 40 "Search string not defined"
expect_highlight "GAMES/CARDS"
ok "directory list: legend on row 39, message on row 40"

step "file list at 100x40"
keys Down
expect_highlight "UTILS/DISK"
keys Enter
expect_row 2 "File name"
expect_row 39 "F7-Write"
# 36 list rows: all 30 files fit.
expect_row 32 "FILE30.ZIP"
keys End
expect_highlight "FILE30.ZIP"
keys C-NPage C-NPage
expect_row 40 "No more directories"
row_has 1 "TEXT/" || fail "row 1 is '$(row 1)'"
keys C-PPage
expect_row 1 "UTILS/DISK"
keys End
expect_highlight "FILE30.ZIP"
ok "file list: legend on row 39, message on row 40"

step "file list back at 80x25"
resize 80 25
expect_row 24 "F7-Write"
expect_highlight "FILE30.ZIP"
r="$(highlighted_row)"
[ -n "$r" ] && [ "$r" -ge 3 ] && [ "$r" -le 23 ] ||
    fail "the highlighted FILE30.ZIP is on row '${r:-none}', outside the list rows 3-23"
row_has 1 "Current: 30" || fail "row 1 is '$(row 1)'"
ok "file list: the highlighted entry stays in view after shrinking (row $r)"

step "help"
keys F1
expect "Press the function keys shown below"
expect_row 24 "ESC-Quit"
resize 100 40
expect_row 39 "ESC-Quit"
resize 80 25
expect_row 24 "ESC-Quit"
keys Escape
expect_row 2 "File name"
expect_highlight "FILE30.ZIP"
ok "help follows the size"

step "too small"
resize 70 20
expect "Terminal too small"
resize 80 25
wait_gone "Terminal too small" || fail "the notice stays after growing back to 80x25"
expect_row 2 "File name"
expect_row 24 "F7-Write"
expect_highlight "FILE30.ZIP"
keys Escape
expect_row 2 "Directory name"
expect_highlight "UTILS/DISK"
ok "70x20 shows the notice; 80x25 brings the screen back"

# mouse BUTTON COLUMN ROW: a press (or wheel step) in the encoding the program
# asked for: SGR when it turned that on, else the classic X10 bytes.
mouse() {
    if [ "$(tm display -p '#{mouse_sgr_flag}')" = 1 ]; then
        type_text "$(printf '\033[<%d;%d;%dM' "$1" "$2" "$3")"
        [ "$1" -ge 64 ] || type_text "$(printf '\033[<%d;%d;%dm' "$1" "$2" "$3")"
    else
        type_text "$(printf "\\033[M\\$(printf %o $((32 + $1)))\\$(printf %o $((32 + $2)))\\$(printf %o $((32 + $3)))")"
        [ "$1" -ge 64 ] ||
            type_text "$(printf "\\033[M\\$(printf %o $((32 + 3)))\\$(printf %o $((32 + $2)))\\$(printf %o $((32 + $3)))")"
    fi
}

step "mouse"
[ "$(tm display -p '#{mouse_any_flag}')" = 1 ] || fail "the program did not turn the mouse on"
mouse 0 10 3
expect_highlight "GAMES/CARDS"
mouse 0 10 4
expect_highlight "UTILS/DISK"
mouse 0 10 4
expect_row 2 "File name" 5
expect_row 1 "UTILS/DISK"
mouse 65 10 10
expect_row 1 "Current: 4"
mouse 64 10 10
expect_row 1 "Current: 1"
mouse 0 10 8
expect_highlight "FILE06.ZIP"
ok "mouse: clicks highlight and open, the wheel moves by three"

step "a message survives a resize"
keys Escape
expect_row 2 "Directory name"
keys F6
expect_row 25 "Search string not defined"
resize 100 40
expect_row 40 "Search string not defined"
expect_row 39 "F10-Exit"
resize 80 25
expect_row 25 "Search string not defined"
keys Down
wait_gone "Search string not defined" 5 || fail "the message stays after the next key"
ok "a pending message stays through resizes until the next key"

step "a prompt open during a resize"
resize 100 30
keys Enter
expect_row 2 "File name"
keys F7
expect_row 30 "Output log file name: "
long="$(printf 'p%.0s' $(seq 70))"
type_text "$long"
expect_row 30 "Output log file name: $long"
resize 80 25
# The field follows the width; the text is kept (shown as far as it fits),
# the legend is back, and typing past the new width is refused.
expect_row 25 "Output log file name: ${long:0:58}"
expect_row 24 "ESC-Cancel"
type_text zzz
sleep 0.3
row_has 25 "z" && fail "typing ran past the field after narrowing: '$(row 25)'"
keys C-u
expect_row 25 "Output log file name:"
type_text "$(printf 'q%.0s' $(seq 60))"
expect_row 25 "Output log file name: $(printf 'q%.0s' $(seq 57))"
[ "$(row 25 | tr -cd q | wc -c)" -eq 57 ] || fail "the field holds $(row 25 | tr -cd q | wc -c) characters on 80 columns, expected 57"
keys Escape
expect_row 25 "Command canceled"
# The mouse in a prompt: the wheel recalls nothing, a click ends nothing.
keys F2
expect_row 25 "Exclude files older than date: "
type_text 93
keys Enter
expect_row 1 "Select: 93"
keys F2
expect_row 25 "Exclude files older than date: "
type_text 9
expect_row 25 "Exclude files older than date: 9"
mouse 64 10 10
mouse 0 10 10
mouse 65 10 10
sleep 0.3
expect_row 25 "Exclude files older than date: 9 "
keys Enter
expect_row 1 "Select: 9 "
ok "a resize refits an open prompt's field, keeps its text and redraws its legend; no mouse in prompts"

step "F10"
keys F10
expect_exit 0
expect_stty_restored
ok "F10 after resizing restores the terminal"
finish
