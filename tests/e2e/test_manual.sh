#!/usr/bin/env bash
# The manual page renders without warnings, it and --help name every key and
# its alternatives, and cmake --install puts the program and the page in place.
set -u
bin=$1
src=$2
page=$src/doc/peldra.1
fail() { echo "test_manual: FAIL: $*" >&2; exit 1; }

# The checks that cannot run here, named at the end (status 77: skipped).
skipped=""
if command -v groff >/dev/null; then
  warnings=$(groff -man -ww -z "$page" 2>&1)
  [ -z "$warnings" ] || fail "groff warns about the manual page: $warnings"
else
  skipped="the groff check (no groff here)"
fi
if command -v man >/dev/null; then
  text=$(MANWIDTH=80 man -l "$page" 2>/tmp/peldra-man-$$.err)
  errors=$(cat /tmp/peldra-man-$$.err); rm -f /tmp/peldra-man-$$.err
  [ -z "$errors" ] || fail "man -l complains: $errors"
else
  skipped="${skipped:+$skipped; }the man -l check (no man here)"
  text=$(cat "$page")
fi
help=$("$bin" --help) || fail "--help did not exit 0"

# Every key of the two list screens, and the alternatives; --check and the variables.
for key in F1 F2 F5 F6 F7 F8 F9 F10 ENTER ESC PgUp PgDn Home End Alt-1 Alt-0 Alt-n Alt-p \
           Alt-PgUp Alt-PgDn Alt-b Alt-f Ctrl-PgUp Ctrl-PgDn Ctrl-Left Ctrl-Right Ctrl-L --check PELSRC PELNDX PELCFG PELDRA NOMOUSE; do
  grep -q -- "$key" <<<"$help" || fail "--help does not name $key"
  grep -q -- "$key" <<<"$text" || grep -q -- "${key//-/\\\\-}" "$page" || fail "the manual page does not name $key"
done

# Installing into a scratch prefix.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if cmake --install "$(dirname "$bin")" --prefix "$work" >/dev/null 2>&1; then
  [ -x "$work/bin/peldra" ] || fail "cmake --install did not install bin/peldra"
  [ -f "$work/share/man/man1/peldra.1" ] || fail "cmake --install did not install the manual page"
else
  fail "cmake --install failed"
fi
if [ -n "$skipped" ]; then
  echo "test_manual: skipped: $skipped (the rest passed)" >&2
  exit 77
fi
