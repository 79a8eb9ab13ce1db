# Shared helpers for the terminal tests: the built program runs in a pane of
# a private tmux server, keys are sent with send-keys and the screen is read
# with capture-pane. Every wait polls in short steps and gives up after a
# bounded time.
#
# Use from a test script:
#     . "$(dirname "$0")/lib.sh" NAME "$@"
# with the script's own arguments (the built peldra binary, the source dir).
# Sets PELDRA (absolute path), TITLE (what --version prints), SRC and WORK (a scratch directory, removed at
# exit together with the tmux server and its socket file). A test prints
# nothing unless it fails or skips; it ends with `finish`.

E2E_NAME="$1"
shift
E2E_PASSED=""
E2E_SKIPPED=""

# skip TEXT: the test cannot run here: status 77, which ctest counts as
# skipped.
skip() {
    echo "$E2E_NAME: skipped: $*" >&2
    exit 77
}
# skip_part TEXT: a part of the test cannot run here; the rest runs, and
# finish then ends the test as skipped, naming the part.
skip_part() { E2E_SKIPPED="${E2E_SKIPPED:+$E2E_SKIPPED; }$*"; }
# finish: the end of the test: status 0, or 77 when a part was skipped.
finish() {
    [ -z "$E2E_SKIPPED" ] || skip "$E2E_SKIPPED (the rest passed)"
    exit 0
}

command -v tmux >/dev/null 2>&1 || skip "tmux missing"
if [ $# -lt 1 ] || [ ! -x "$1" ]; then
    echo "$E2E_NAME: FAIL: usage: $E2E_NAME.sh PELDRA-BINARY [SOURCE-DIR] (got '${1:-}')" >&2
    exit 1
fi
PELDRA="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
# shellcheck disable=SC2034  # for the scripts that need the sources
SRC="${2:-.}"
# shellcheck disable=SC2034  # the program's title, as its status line shows it
TITLE="$("$PELDRA" --version 2>/dev/null)"
WORK="$(mktemp -d)"
E2E_SOCKET="peldra-$$-$E2E_NAME"
E2E_STEP="start"

e2e_cleanup() {
    tmux -L "$E2E_SOCKET" kill-server >/dev/null 2>&1
    # The server leaves its socket file behind.
    rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$E2E_SOCKET"
    rm -rf "$WORK"
}
trap e2e_cleanup EXIT
trap 'exit 1' INT TERM HUP

cat >"$WORK/tmux.conf" <<'EOF'
set -g remain-on-exit on
set -g status off
set -g history-limit 200
EOF

tm() { tmux -L "$E2E_SOCKET" "$@"; }

# step TEXT: names the part of the test that runs now (used in failures).
step() { E2E_STEP="$*"; }

# screen: the whole pane, one line per row, trailing blanks kept.
screen() { tm capture-pane -p -N 2>/dev/null; }

# row N: the text of screen row N (1-based), trailing blanks kept.
row() { screen | sed -n "${1}p"; }

# cols ROW FIRST LAST: the characters of screen columns FIRST to LAST of ROW
# (characters, not bytes: the screen may hold UTF-8 glyphs).
cols() {
    local LC_ALL=C.UTF-8
    local line
    line="$(row "$1")"
    printf '%s' "${line:$(($2 - 1)):$(($3 - $2 + 1))}"
}

fail() {
    [ -z "$E2E_PASSED" ] || printf '%s: passed before:\n%s' "$E2E_NAME" "$E2E_PASSED" >&2
    echo "$E2E_NAME: FAIL [$E2E_STEP]: $*" >&2
    if tm has-session 2>/dev/null; then
        echo "--- screen ---" >&2
        screen >&2
        echo "--------------" >&2
    fi
    exit 1
}

# ok TEXT: a check passed; said only if a later one fails.
ok() { E2E_PASSED="$E2E_PASSED  ok: $*"$'\n'; }

# poll SECONDS COMMAND...: runs the command every 0.1 s until it succeeds;
# returns 1 after SECONDS.
poll() {
    local tries=$(($1 * 10))
    shift
    while ! "$@"; do
        tries=$((tries - 1))
        [ $tries -gt 0 ] || return 1
        sleep 0.1
    done
}

shows() { screen | grep -qF -- "$1"; }
not_shows() { ! shows "$1"; }
row_has() { row "$1" | grep -qF -- "$2"; }

# wait_for TEXT [SECONDS]: until TEXT is anywhere on the screen.
wait_for() { poll "${2:-10}" shows "$1"; }
# wait_gone TEXT [SECONDS]: until TEXT is nowhere on the screen.
wait_gone() { poll "${2:-10}" not_shows "$1"; }
# wait_row N TEXT [SECONDS]: until screen row N holds TEXT.
wait_row() { poll "${3:-10}" row_has "$1" "$2"; }

# expect TEXT [SECONDS]: wait_for, or fail naming the text.
expect() { wait_for "$1" "${2:-10}" || fail "'$1' did not appear on the screen"; }
# expect_row N TEXT [SECONDS]
expect_row() {
    wait_row "$1" "$2" "${3:-10}" || fail "row $1 does not show '$2' (it shows '$(row "$1")')"
}

# keys KEY...: tmux send-keys.
keys() { tm send-keys "$@"; }
# type_text TEXT: sends TEXT literally.
type_text() { tm send-keys -l -- "$1"; }

# start_pane COMMAND [COLUMNS ROWS]: a new tmux server with one pane running
# the shell COMMAND in WORK.
start_pane() {
    local cmd="$1" w="${2:-80}" h="${3:-25}" tries=0
    tm kill-server >/dev/null 2>&1
    until tm -f "$WORK/tmux.conf" new-session -d -x "$w" -y "$h" -c "$WORK" "$cmd" 2>/dev/null; do
        tries=$((tries + 1))
        [ $tries -lt 20 ] || fail "tmux would not start"
        sleep 0.1
    done
}

# run_peldra ARG...: starts the program with these arguments in a new pane
# (80x25 unless E2E_SIZE="COLUMNS ROWS"), from WORK, with the variables of
# E2E_ENV (for instance "PELDRA=NOMOUSE") set. The pane's shell records
# `stty -g` before and after the run in WORK/stty.before and WORK/stty.after,
# the exit status in WORK/status, and prints "EXIT=status" in the pane.
# Standard output and error go to the pane unless E2E_REDIRECT holds
# redirections (relative to WORK), for instance ">out 2>err".
run_peldra() {
    local args="" a
    for a in "$@"; do args="$args $(printf '%q' "$a")"; done
    rm -f "$WORK/stty.before" "$WORK/stty.after" "$WORK/status"
    {
        echo "cd $(printf '%q' "$WORK")"
        echo "stty -g >stty.before"
        echo "env ${E2E_ENV:-} $(printf '%q' "$PELDRA")$args ${E2E_REDIRECT:-}"
        echo 'rc=$?'
        echo "stty -g >stty.after"
        echo 'echo "EXIT=$rc"'
        echo 'echo "$rc" >status.new && mv status.new status'
        echo 'exec sleep 600'
    } >"$WORK/run.sh"
    # shellcheck disable=SC2086
    start_pane "sh $(printf '%q' "$WORK/run.sh")" ${E2E_SIZE:-80 25}
}

# start_shell: a new pane (80x25 unless E2E_SIZE="COLUMNS ROWS") running an
# interactive bash in WORK, with job control, no start-up files and the
# prompt "$ ", PELDRA exported; the test types its commands into it.
start_shell() {
    cat >"$WORK/shell.sh" <<EOF
cd $(printf '%q' "$WORK") || exit 1
export PELDRA=$(printf '%q' "$PELDRA") PS1='\$ ' HISTFILE=/dev/null
exec bash --norc --noprofile -i
EOF
    # shellcheck disable=SC2086
    start_pane "sh $(printf '%q' "$WORK/shell.sh")" ${E2E_SIZE:-80 25}
    wait_for '$ ' || fail "the interactive shell did not start"
}

# shell_command TEXT: types TEXT and ENTER at the shell's prompt.
shell_command() {
    type_text "$1"
    keys Enter
}

exited() { [ -f "$WORK/status" ]; }

# program_pid: the process id of the program started with the absolute path
# in $data (unique to the run, so that pgrep finds it and nothing else);
# fails unless there is exactly one.
program_pid() {
    local pids
    pids="$(pgrep -f -- "$data")"
    [ -n "$pids" ] && [ "$(echo "$pids" | wc -l)" -eq 1 ] || return 1
    echo "$pids"
}

# wait_exit [SECONDS]: until the program has ended; fails otherwise.
wait_exit() { poll "${1:-10}" exited || fail "the program did not end"; }

# exit_status: the recorded exit status of the last run.
exit_status() { cat "$WORK/status"; }

# expect_exit CODE [SECONDS]: the program ends with CODE.
expect_exit() {
    wait_exit "${2:-10}"
    [ "$(exit_status)" = "$1" ] || fail "exit status $(exit_status), expected $1"
}

# expect_stty_restored: the terminal modes after the run equal those before.
expect_stty_restored() {
    [ -f "$WORK/stty.before" ] && [ -f "$WORK/stty.after" ] ||
        fail "terminal modes were not recorded"
    cmp -s "$WORK/stty.before" "$WORK/stty.after" ||
        fail "terminal modes not restored: $(cat "$WORK/stty.before") -> $(cat "$WORK/stty.after")"
}

# highlighted: the text of the highlighted list row (the row drawn on the
# default highlight background, cyan), escape sequences removed.
highlighted() {
    tm capture-pane -p -e 2>/dev/null | grep -m1 -F "$(printf '\033[46m')" |
        sed 's/\x1b\[[0-9;]*m//g'
}
expect_highlight() {
    poll "${2:-10}" highlight_has "$1" ||
        fail "highlighted row is '$(highlighted)', expected it to hold '$1'"
}
highlight_has() { highlighted | grep -qF -- "$1"; }

# crlf TEXT...: prints each argument as one catalogue line ended by CR LF.
crlf() { printf '%s\r\n' "$@"; }

# expect_modes_off: the program left neither the alternate screen nor a
# mouse mode on in the pane.
expect_modes_off() {
    [ "$(tm display -p '#{alternate_on}')" = 0 ] || fail "the alternate screen is still on"
    [ "$(tm display -p '#{mouse_any_flag}')" = 0 ] || fail "a mouse mode is still on"
}
