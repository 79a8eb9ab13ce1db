#!/usr/bin/env bash
# cmake --install into a scratch DESTDIR puts the program, the manual page
# and the bash completion in place; the completion, sourced in bash, offers
# the options, nothing for an option's value, and files for the arguments.
set -u
bin=$1
fail() { echo "test_install: FAIL: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

DESTDIR=$work/root cmake --install "$(dirname "$bin")" --prefix /usr >"$work/log" 2>&1 ||
  fail "cmake --install failed: $(cat "$work/log")"
usr=$work/root/usr
completion=$usr/share/bash-completion/completions/peldra
[ -x "$usr/bin/peldra" ] || fail "no usr/bin/peldra"
[ -f "$usr/share/man/man1/peldra.1" ] || fail "no usr/share/man/man1/peldra.1"
[ -f "$completion" ] || fail "no usr/share/bash-completion/completions/peldra"
# The page's header names the version the program prints.
version=$("$bin" --version) || fail "--version did not exit 0"
grep -q "^\.TH PELDRA 1 .* \"peldra ${version#PELDRA }\"" "$usr/share/man/man1/peldra.1" ||
  fail "the manual page's header does not name version ${version#PELDRA }"

# Each case: the expected offers (sorted, joined by |), then the command line
# up to the cursor as bash splits it ('' is the empty word under the cursor).
mkdir "$work/files" "$work/files/arc"
touch "$work/files/cat one.txt" "$work/files/catalogue.txt" "$work/files/-dash.txt"
cd "$work/files" || fail "no scratch directory"
results=$(bash --norc --noprofile -c '
  . "$1" || exit 1
  complete -p peldra
  shift
  for case in "$@"; do
    eval "COMP_WORDS=(${case##*|})"
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=(unset)
    _peldra
    got=$(printf "%s\n" "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd "|")
    [ "$got" = "${case%|*}" ] || echo "peldra completion of [${case##*|}]: got [$got], wanted [${case%|*}]"
  done' bash "$completion" \
  "--select|peldra --se" \
  "--files|--find|peldra --f" \
  "--find|peldra --fin" \
  "--tsv|peldra --files x --t" \
  "--version|peldra --v" \
  "--|--charset|--check|--files|--find|--help|--list|--select|--tsv|--version|-V|-h|peldra -" \
  "--list|peldra --select 92 --li" \
  "|peldra --find ''" \
  "|peldra --files ''" \
  "|peldra --files = ca" \
  "cat one.txt|catalogue.txt|peldra --tsv --files x ca" \
  "|peldra --find = ca" \
  "|peldra --select ''" \
  "cat one.txt|catalogue.txt|peldra --find x ca" \
  "arc|peldra ar" \
  "|peldra -d" \
  "-dash.txt|peldra -- -d" \
  "-dash.txt|peldra --find -- -- -d" 2>&1)
[ "$(head -n 1 <<<"$results")" = "complete -F _peldra peldra" ] ||
  fail "the completion is not registered for peldra: $results"
failures=$(tail -n +2 <<<"$results")
[ -z "$failures" ] || fail "$failures"
