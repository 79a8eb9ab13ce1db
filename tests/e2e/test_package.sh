#!/usr/bin/env bash
# cpack -G DEB makes a package named and versioned as the program says,
# section utils, with its libraries' packages as dependencies, that holds
# the program, the manual page and the bash completion. Skipped (77) where
# dpkg-deb or cpack is missing.
set -u
bin=$1
fail() { echo "test_package: FAIL: $*" >&2; exit 1; }
for tool in dpkg-deb cpack; do
  command -v "$tool" >/dev/null || { echo "test_package: skipped: $tool missing" >&2; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

build=$(cd "$(dirname "$bin")" && pwd)
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/log" 2>&1 ||
  fail "cpack -G DEB failed: $(cat "$work/log")"
debs=("$work"/*.deb)
[ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single .deb: ${debs[*]}"
deb=${debs[0]}

contents=$(dpkg-deb -c "$deb") || fail "dpkg-deb -c cannot read $deb"
for path in usr/bin/peldra usr/share/man/man1/peldra.1 usr/share/bash-completion/completions/peldra; do
  grep -Eq " \./$path(\.gz)?\$" <<<"$contents" || fail "the package lacks /$path: $contents"
done
version=$("$bin" --version) || fail "--version did not exit 0"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = peldra ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "${version#PELDRA }" ] || fail "Version is '$(field Version)', the program says $version"
[ "$(field Section)" = utils ] || fail "Section is '$(field Section)'"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"
grep -q libncursesw6 <<<"$(field Depends)" || fail "Depends lacks libncursesw6: '$(field Depends)'"
