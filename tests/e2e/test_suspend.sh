#!/usr/bin/env bash
# Suspending: the program runs from an interactive shell with job control.
# Ctrl-Z (and a SIGTSTP from outside) gives the terminal back as it was
# found (the shell's prompt on the normal screen, no mouse mode, the modes of
# before the start) and stops the process; `fg` brings the screen back
# exactly as it was, and the Ctrl-Z is never taken for a key. The same holds
# during the index build and during Find, which go on after `fg`.
set -u
. "$(dirname "$0")/lib.sh" test_suspend "$@"

{
    crlf '"GAMES/","CARDS","SOLITR.ZIP",AB,12345,B,920314,"Solitaire, with 5 variants"'
    crlf '"GAMES/","CARDS","POKER.ZIP",AB,2345,B,920315,"Poker for two"'
    crlf '"UTILS/","DISK","FORMAT.ZIP",,1000,A,930101,"Disk formatter"'
} >"$WORK/sus.txt"
# A catalogue whose index build takes a second or more, and so does a Find
# of a text that nearly matches every description (the text's last letter
# stands twice in each after its first: no pass over the file rules it out).
yes 'BIG/,ONE,FILE.ZIP,,1000,A,930101,eeeeeeeeeeeeeeeeeeeezeeeeeeeeeezeeeeeeeeeeeeee' |
    head -n 4000000 >"$WORK/huge.txt"

# The program is started with the absolute path of its data file (for
# program_pid).
data="$WORK/sus.txt"
stopped() { ps -o stat= -p "$1" 2>/dev/null | grep -q '^T'; }
not_stopped() { ! stopped "$1"; }
# The last line the shell wrote holds its prompt.
at_prompt() { screen | sed '/^ *$/d' | tail -1 | grep -q '^\$ *$'; }
same_screen() { [ "$(screen)" = "$1" ]; }

# suspended PID: the process stopped, the shell's prompt back, the terminal
# as it was before the start.
suspended() {
    poll 10 stopped "$1" || fail "the program did not stop"
    expect "Stopped"
    poll 10 at_prompt || fail "the shell's prompt did not come back"
    expect_modes_off
    rm -f "$WORK/stty.after"
    shell_command 'stty -g >stty.after'
    poll 10 test -s "$WORK/stty.after" || fail "stty did not run at the shell's prompt"
    expect_stty_restored
}

# resumed PID SCREEN: after fg, the process runs and shows SCREEN again.
resumed() {
    shell_command fg
    poll 10 not_stopped "$1" || fail "the program did not continue"
    poll 10 same_screen "$2" ||
        fail "the screen after fg differs from the one before; it was:
$2"
}

# ended_with STATUS: the shell reports the program's exit status.
ended_with() {
    shell_command 'echo "EXIT=$?"'
    expect "EXIT=$1"
}

start_shell
shell_command 'stty -g >stty.before'
poll 10 test -s "$WORK/stty.before" || fail "stty did not run at the shell's prompt"

step "Ctrl-Z at the directory list"
shell_command "\"\$PELDRA\" $(printf '%q' "$data")"
expect_row 1 "Count: 2"
keys Down
expect_row 1 "Current: 2"
pid="$(program_pid)" || fail "cannot find the program's process"
before="$(screen)"
keys C-z
suspended "$pid"
resumed "$pid" "$before"
ok "Ctrl-Z gives the shell its terminal; fg brings the directory list back"

step "SIGTSTP from outside"
kill -TSTP "$pid"
suspended "$pid"
resumed "$pid" "$before"
keys Up
expect_row 1 "Current: 1"
ok "kill -TSTP suspends alike; the keys work after fg"

step "a resize while stopped"
keys C-z
suspended "$pid"
# resize-window only sticks with a manual window size.
tm set -g window-size manual
tm resize-window -x 100 -y 30 || fail "tmux could not resize the window"
shell_command fg
poll 10 not_stopped "$pid" || fail "the program did not continue"
expect_row 29 "F1-Help  F2-Select  F5-Find  F6-Next  F9-Color  F10-Exit"
tm resize-window -x 80 -y 25 || fail "tmux could not resize the window"
expect_row 24 "F1-Help  F2-Select  F5-Find  F6-Next  F9-Color  F10-Exit"
ok "the program fits the size the terminal got while it was stopped"

step "Ctrl-Z at a prompt"
keys F5
expect_row 25 "Search for string: "
type_text abc
expect_row 25 "Search for string: abc"
before="$(screen)"
keys C-z
suspended "$pid"
resumed "$pid" "$before"
type_text d
expect_row 25 "Search for string: abcd"
keys Escape
expect_row 25 "Command canceled"
keys F10
poll 10 at_prompt || fail "the program did not end on F10"
ended_with 0
ok "the prompt comes back with its text; Ctrl-Z is not typed into it"

step "Ctrl-Z during the index build"
data="$WORK/huge.txt"
rm -f "$WORK/HUGE.X"
shell_command "\"\$PELDRA\" $(printf '%q' "$data")"
expect "Percent data remaining"
pid="$(program_pid)" || fail "cannot find the program's process"
keys C-z
suspended "$pid"
shell_command fg
poll 10 not_stopped "$pid" || fail "the program did not continue"
expect "Percent data remaining"  # stopped in the middle, and shown as it was
expect_row 1 "Count:" 60
ok "the index build stops and goes on after fg"

step "Ctrl-Z during Find"
keys F5
expect_row 25 "Search for string: "
type_text eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeez
keys Enter
expect "Searching" 10
keys C-z
suspended "$pid"
shell_command fg
poll 10 not_stopped "$pid" || fail "the program did not continue"
expect "Searching"
expect "Search string not found" 60
keys F10
poll 10 at_prompt || fail "the program did not end on F10"
ended_with 0
ok "Find stops and goes on after fg"
finish
