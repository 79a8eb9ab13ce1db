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
. "$(dirname "$0")/lib.sh" test_keys "$@"

keyecho="$(dirname "$PELDRA")/peldra_keyecho"
[ -x "$keyecho" ] || fail "no key echo program at $keyecho"
codes="$WORK/codes"

# fail_codes TEXT: fails, naming the codes read so far.
fail_codes() { fail "$* (codes read: $(tr '\n' ' ' <"$codes" 2>/dev/null))"; }

lines_in() { [ -f "$codes" ] && [ "$(wc -l <"$codes")" -ge "$1" ]; }

sent=(F1 C-NPage C-Left BSpace Escape Enter M-1 M-0 M-b M-f M-PPage M-n DC)
expected=(3b00 7600 7300 0008 001b 000d 3b00 4400 7300 7400 8400 7600 5300)

run_variant() {
    step "$1"
    local term_setting="$2"
    rm -f "$codes" "$WORK"/before "$WORK"/after "$WORK"/status "$WORK"/stderr
    cat >"$WORK/run.sh" <<EOF_RUN
$term_setting
stty -g >"$WORK/before"
"$keyecho" "$codes" 2>"$WORK/stderr"
echo \$? >"$WORK/status"
stty -g >"$WORK/after"
sleep 30
EOF_RUN
    start_pane "sh '$WORK/run.sh'"
    wait_for "key echo" || fail "the key echo program did not start"

    local i
    for i in "${!sent[@]}"; do
        keys "${sent[$i]}"
        poll 10 lines_in $((i + 1)) || fail_codes "no code for ${sent[$i]}"
    done
    # Keys typed apart stay apart; sequences without a meaning give nothing
    # at all, an Alt key without one is ESC and the key.
    local n=${#sent[@]}
    keys Escape
    sleep 0.2
    keys 1
    poll 10 lines_in $((n + 2)) || fail_codes "no codes for ESC and 1 typed apart"
    keys S-Up M-x C-F5 z
    poll 10 lines_in $((n + 5)) || fail_codes "no codes for Alt-x and z"
    # ESC and a key that make no chord, in one write: ESC, then the key.
    local m=$((n + 5))
    keys Escape Down
    type_text $'\033d'
    type_text $'\033\033'
    poll 10 lines_in $((m + 6)) || fail_codes "no codes for ESC and a key in one write"
    keys q
    poll 10 test -f "$WORK/after" || fail_codes "the key echo program did not end on q"

    local got
    mapfile -t got <"$codes"
    for i in "${!sent[@]}"; do
        [ "${got[$i]}" = "${expected[$i]}" ] ||
            fail_codes "${sent[$i]} gave ${got[$i]}, expected ${expected[$i]}"
    done
    [ "${got[n]:-} ${got[n + 1]:-}" = "001b 0031" ] ||
        fail_codes "ESC and 1 typed apart gave '${got[n]:-} ${got[n + 1]:-}', expected 001b 0031"
    local alt_x="${got[*]:n+2:3}"
    [ "$alt_x" = "001b 0078 007a" ] ||
        fail_codes "Shift-Up, Alt-x, Ctrl-F5 and z gave '$alt_x', expected ESC, x and z (001b 0078 007a)"
    local one_write="${got[*]:m:6}"
    [ "$one_write" = "001b 5000 001b 0064 001b 001b" ] ||
        fail_codes "ESC Down, ESC d, ESC ESC in one write each gave '$one_write'," \
            "expected 001b 5000 001b 0064 001b 001b"
    [ "${got[m + 6]:-}" = "0071" ] || fail_codes "q gave ${got[m + 6]:-nothing}"
    [ "$(cat "$WORK/status")" = "0" ] || fail "exit status $(cat "$WORK/status"): $(cat "$WORK/stderr")"
    cmp -s "$WORK/before" "$WORK/after" ||
        fail "terminal modes changed: $(cat "$WORK/before") -> $(cat "$WORK/after")"
    tm kill-server >/dev/null 2>&1
    ok "$1"
}

run_variant "tmux's TERM" ""
if infocmp xterm-256color >/dev/null 2>&1; then
    run_variant "TERM=xterm-256color" "TERM=xterm-256color; export TERM"
else
    skip_part "TERM=xterm-256color (no terminal description here)"
fi
finish
