#!/usr/bin/env bash
# Key decoding in a real terminal: peldra_keyecho runs in tmux, keys are sent
# with send-keys and the BIOS codes it writes are checked (the Alt
# alternatives, Delete, ESC and a key typed apart, ESC and a key without a
# chord sent in one write, sequences that give no key), once
# with tmux's own TERM and once with xterm-256color (whose description names
# the Ctrl keys itself). The pane's terminal modes must be the same after.
#
# Arguments: the built peldra binary (peldra_keyecho is beside it), the
# source directory.
set -u

if ! command -v tmux >/dev/null 2>&1; then
    echo "test_keys: skipped (tmux is not installed)"
    exit 77
fi
if [ $# -lt 1 ]; then
    echo "usage: test_keys.sh PELDRA-BINARY [SOURCE-DIR]" >&2
    exit 2
fi
keyecho="$(cd "$(dirname "$1")" && pwd)/peldra_keyecho"
if [ ! -x "$keyecho" ]; then
    echo "test_keys: FAIL: no key echo program at $keyecho" >&2
    exit 1
fi

socket="peldra-test-$$"
work="$(mktemp -d)"
cleanup() {
    tmux -L "$socket" kill-server >/dev/null 2>&1
    rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$socket"  # left by the server
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "test_keys: FAIL ($variant): $*" >&2
    if [ -f "$work/codes" ]; then
        echo "codes read: $(tr '\n' ' ' <"$work/codes")" >&2
    fi
    if tmux -L "$socket" has-session 2>/dev/null; then
        echo "screen:" >&2
        tmux -L "$socket" capture-pane -p >&2
    fi
    exit 1
}

# Polls (0.1 s steps, at most 10 s) until the command succeeds.
wait_for() {
    local tries=100
    while ! "$@"; do
        tries=$((tries - 1))
        [ $tries -gt 0 ] || return 1
        sleep 0.1
    done
}

lines_in() { [ -f "$work/codes" ] && [ "$(wc -l <"$work/codes")" -ge "$1" ]; }
pane_shows() { tmux -L "$socket" capture-pane -p 2>/dev/null | grep -q "$1"; }

keys=(F1 C-NPage C-Left BSpace Escape Enter M-1 M-0 M-b M-f M-PPage M-n DC)
expected=(3b00 7600 7300 0008 001b 000d 3b00 4400 7300 7400 8400 7600 5300)

run_variant() {
    variant="$1"
    local term_setting="$2"
    rm -f "$work"/codes "$work"/before "$work"/after "$work"/status "$work"/stderr
    cat >"$work/run.sh" <<EOF
$term_setting
stty -g >"$work/before"
"$keyecho" "$work/codes" 2>"$work/stderr"
echo \$? >"$work/status"
stty -g >"$work/after"
sleep 30
EOF
    tmux -L "$socket" kill-server >/dev/null 2>&1
    tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 "sh '$work/run.sh'" ||
        fail "tmux would not start"
    wait_for pane_shows "key echo" || fail "the key echo program did not start"

    local i
    for i in "${!keys[@]}"; do
        tmux -L "$socket" send-keys "${keys[$i]}"
        wait_for lines_in $((i + 1)) || fail "no code for ${keys[$i]}"
    done
    # Keys typed apart stay apart; sequences without a meaning give nothing
    # at all, an Alt key without one is ESC and the key.
    local n=${#keys[@]}
    tmux -L "$socket" send-keys Escape
    sleep 0.2
    tmux -L "$socket" send-keys 1
    wait_for lines_in $((n + 2)) || fail "no codes for ESC and 1 typed apart"
    tmux -L "$socket" send-keys S-Up M-x C-F5 z
    wait_for lines_in $((n + 5)) || fail "no codes for Alt-x and z"
    # ESC and a key that make no chord, in one write: ESC, then the key.
    local m=$((n + 5))
    tmux -L "$socket" send-keys Escape Down
    tmux -L "$socket" send-keys -l $'\033d'
    tmux -L "$socket" send-keys -l $'\033\033'
    wait_for lines_in $((m + 6)) || fail "no codes for ESC and a key in one write"
    tmux -L "$socket" send-keys q
    wait_for test -f "$work/after" || fail "the key echo program did not end on q"

    local got
    mapfile -t got <"$work/codes"
    for i in "${!keys[@]}"; do
        [ "${got[$i]}" = "${expected[$i]}" ] ||
            fail "${keys[$i]} gave ${got[$i]}, expected ${expected[$i]}"
    done
    [ "${got[n]:-} ${got[n + 1]:-}" = "001b 0031" ] ||
        fail "ESC and 1 typed apart gave '${got[n]:-} ${got[n + 1]:-}', expected 001b 0031"
    local alt_x="${got[*]:n+2:3}"
    [ "$alt_x" = "001b 0078 007a" ] ||
        fail "Shift-Up, Alt-x, Ctrl-F5 and z gave '$alt_x', expected ESC, x and z (001b 0078 007a)"
    local one_write="${got[*]:m:6}"
    [ "$one_write" = "001b 5000 001b 0064 001b 001b" ] ||
        fail "ESC Down, ESC d, ESC ESC in one write each gave '$one_write'," \
            "expected 001b 5000 001b 0064 001b 001b"
    [ "${got[m + 6]:-}" = "0071" ] || fail "q gave ${got[m + 6]:-nothing}"
    [ "$(cat "$work/status")" = "0" ] || fail "exit status $(cat "$work/status"): $(cat "$work/stderr")"
    cmp -s "$work/before" "$work/after" ||
        fail "terminal modes changed: $(cat "$work/before") -> $(cat "$work/after")"
    tmux -L "$socket" kill-server >/dev/null 2>&1
    echo "test_keys: ok ($variant)"
}

run_variant "tmux's TERM" ""
if infocmp xterm-256color >/dev/null 2>&1; then
    run_variant "TERM=xterm-256color" "TERM=xterm-256color; export TERM"
fi
exit 0
