#!/usr/bin/env bash
# The program under several TERM values: which colour path it draws with
# (16 colours, 8 colours with bold, none), which terminals it refuses, and
# what the exit leaves on a terminal without an alternate screen.
set -u
. "$(dirname "$0")/lib.sh" test_terms "$@"

{
    crlf '"GAMES/","CARDS","SOLITR.ZIP",AB,12345,B,920314,"Solitaire, with 5 variants"'
    crlf '"UTILS/","DISK","FORMAT.ZIP",,1000,A,930101,"Disk formatter"'
} >"$WORK/cat.txt"

# A terminal with 16 colours and 256 colour pairs.
mkdir -p "$WORK/terminfo"
infocmp -x xterm-256color 2>/dev/null |
    sed -e '1,/^[^#]/s/^[^#][^|,]*[|,]/peldra-16|sixteen colours,/' \
        -e 's/colors#[0-9x]*/colors#16/' -e 's/pairs#[0-9x]*/pairs#256/' >"$WORK/p16.src"
tic -x -o "$WORK/terminfo" "$WORK/p16.src" 2>/dev/null || fail "tic could not build the 16-colour entry"

# The SGR sequences on the screen.
sgr() { tm capture-pane -p -e | grep -oE $'\e''\[[0-9;]*m'; }
path_seen() {
    local s
    s="$(sgr)"
    if grep -qE '\[([0-9]*;)*9[0-7]m' <<<"$s"; then
        echo full
    elif grep -qE '\[([0-9]*;)*3[0-7]m' <<<"$s"; then
        grep -qE '\[([0-9]*;)*1(;[0-9;]*)?m' <<<"$s" && echo eight || echo "eight without bold"
    else
        echo mono
    fi
}

# TERM, what is expected (refused or the colour path), whether it has an
# alternate screen.
while read -r term want alternate; do
    step "TERM=$term"
    if ! TERMINFO="$WORK/terminfo" infocmp "$term" >/dev/null 2>&1 &&
        ! infocmp "$term" >/dev/null 2>&1; then
        skip_part "TERM=$term (no terminal description here)"
        continue
    fi
    env="TERM=$term"
    [ "$term" = peldra-16 ] && env="$env TERMINFO=$WORK/terminfo"
    if [ "$want" = refused ]; then
        E2E_ENV="$env" E2E_REDIRECT="2>err" run_peldra cat.txt
        expect_exit 2
        [ "$(wc -l <"$WORK/err")" -eq 1 ] || fail "expected one line on standard error: $(cat "$WORK/err")"
        expect_stty_restored
        ok "TERM=$term refused: $(cat "$WORK/err")"
        continue
    fi
    E2E_ENV="$env" run_peldra cat.txt
    expect_row 1 "Count: 2"
    expect_row 24 "F1-Help"
    seen="$(path_seen)"
    [ "$seen" = "$want" ] || fail "colour path $seen, expected $want"
    keys F10
    expect_exit 0
    expect_stty_restored
    expect_modes_off
    if [ "$alternate" = no ]; then
        # The last frame stays: the exit blanked the legend and the last row
        # and left the cursor there, where the shell wrote EXIT= (scrolling
        # the screen up by one row).
        tm capture-pane -p -S -1 | head -1 | grep -qF "$TITLE" ||
            fail "the status line is not left on the terminal"
        row_has 2 "GAMES/CARDS" || fail "the list is not left on the terminal"
        not_shows "F1-Help" || fail "the legend is left on the terminal"
        row_has 24 "EXIT=0" || fail "the shell did not write on the exit's last row"
    else
        not_shows "Directory name" || fail "the program's screen is left behind the alternate screen"
    fi
    ok "TERM=$term: $seen colour path, exit screen as expected"
done <<'EOF_TERMS'
xterm-256color full yes
tmux-256color full yes
peldra-16 full yes
screen eight yes
xterm eight yes
linux eight no
vt100 mono no
dumb refused -
EOF_TERMS
finish
