#!/usr/bin/env bash
# A catalogue in a folder that cannot be written (mode 555): its index is
# made in the cache and said so once on standard error, read again silently,
# rebuilt when the catalogue changes; an index the user named stays an error,
# as does a default one with no cache to go to, and a valid index beside the
# catalogue is read where it is. The superuser writes through file modes:
# there the program runs in a user namespace of its own, where it does not;
# without one the test is skipped.
set -u
. "$(dirname "$0")/lib.sh" test_readonly "$@"

as_user=()
if [ "$(id -u)" = 0 ]; then
    if ! unshare --user true 2>/dev/null; then
        skip "the superuser writes into any folder here, and no user namespace is allowed"
    fi
    as_user=(unshare --user)
fi

here="$(cd "$WORK" && pwd -P)"
mkdir "$WORK/cd"
# The scratch folder can go whatever way the test ends.
trap 'chmod 755 "$WORK/cd" 2>/dev/null; e2e_cleanup' EXIT
crlf '"ONE",,F.ZIP,,100,B,920101,"a file"' >"$WORK/cd/files.txt"
chmod 555 "$WORK/cd"
if "${as_user[@]}" touch "$WORK/cd/probe" 2>/dev/null; then
    rm -f "$WORK/cd/probe"
    skip "a folder of mode 555 can be written here"
fi
cache="XDG_CACHE_HOME=$WORK/cache"

# script EXPECTED-STATUS [ENV...] -- ARG...: --list from WORK, standard
# output in out, standard error in err.
script() {
    local expected="$1" rc
    shift
    local env=()
    while [ "$1" != "--" ]; do
        env+=("$1")
        shift
    done
    shift
    (cd "$WORK" && env "${env[@]}" "${as_user[@]}" "$PELDRA" --list "$@" >out 2>err </dev/null)
    rc=$?
    [ "$rc" = "$expected" ] || fail "exit status $rc, expected $expected ($(cat "$WORK/err"))"
}

cached() { ls "$WORK/cache/peldra" 2>/dev/null; }

step "the first start"
E2E_ENV="$cache ${as_user[*]}" E2E_REDIRECT="2>err" run_peldra cd/files.txt
expect_row 1 "Count: 1 " 15
expect_row 3 "ONE"
keys F10
expect_exit 0
name="$(cached)"
if [ -z "$name" ] || [ "$(echo "$name" | wc -l)" != 1 ]; then fail "the cache holds '$name'"; fi
[ "$(ls "$WORK/cd")" = files.txt ] || fail "the folder holds $(ls "$WORK/cd")"
[ "$(stat -c %a "$WORK/cache/peldra")" = 700 ] || fail "the cache folder is not the user's alone"
expected="peldra: the index of $here/cd/files.txt is kept in $here/cache/peldra/$name"
[ "$(cat "$WORK/err")" = "$expected" ] || fail "standard error holds: $(cat "$WORK/err")"
ok "the first start builds the index into the cache and says so once"

step "the second start"
cp "$WORK/cache/peldra/$name" "$WORK/built.x"
E2E_ENV="$cache ${as_user[*]}" E2E_REDIRECT="2>err" run_peldra cd/files.txt
expect_row 3 "ONE"
keys F10
expect_exit 0
[ ! -s "$WORK/err" ] || fail "standard error holds: $(cat "$WORK/err")"
cmp -s "$WORK/built.x" "$WORK/cache/peldra/$name" || fail "the index was written again"
script 0 "$cache" -- cd/files.txt
[ "$(cat "$WORK/out")" = "$(printf 'ONE\t920101\t1')" ] || fail "--list: $(cat "$WORK/out")"
[ ! -s "$WORK/err" ] || fail "--list: standard error holds: $(cat "$WORK/err")"
ok "a later start, and --list, read the cache's index silently"

step "a changed catalogue"
crlf '"TWO",,G.ZIP,,100,B,920101,"b file"' >>"$WORK/cd/files.txt"
script 0 "$cache" -- cd/files.txt
[ "$(cat "$WORK/out")" = "$(printf 'ONE\t920101\t1\nTWO\t920101\t1')" ] ||
    fail "--list: $(cat "$WORK/out")"
[ ! -s "$WORK/err" ] || fail "standard error holds: $(cat "$WORK/err")"
[ "$(cached)" = "$name" ] || fail "the cache holds $(cached)"
! cmp -s "$WORK/built.x" "$WORK/cache/peldra/$name" || fail "the index was not rebuilt"
ok "a changed catalogue rebuilds the cache's index"

step "a named index"
script 1 "$cache" -- cd/files.txt cd/named.x
grep -qF "Error writing index file CD/NAMED.X" "$WORK/err" || fail "--list: $(cat "$WORK/err")"
grep -qF "Access denied" "$WORK/err" || fail "--list: $(cat "$WORK/err")"
E2E_ENV="$cache PELNDX=cd/named.x ${as_user[*]}" E2E_REDIRECT="2>err" run_peldra cd/files.txt
expect_exit 1
grep -qF "Error writing index file CD/NAMED.X" "$WORK/err" || fail "standard error: $(cat "$WORK/err")"
[ "$(cached)" = "$name" ] || fail "the cache holds $(cached)"
ok "an index named as the second argument or in PELNDX is never moved"

step "no cache"
script 1 -u XDG_CACHE_HOME -u HOME -- cd/files.txt
grep -qF "Error writing index file CD/FILES.X" "$WORK/err" ||
    fail "--list: $(cat "$WORK/err")"
ok "without XDG_CACHE_HOME and HOME the default index stays an error"

step "an index beside the catalogue"
rm -rf "$WORK/cache"
chmod 755 "$WORK/cd"
script 0 -u XDG_CACHE_HOME -- cd/files.txt
[ -f "$WORK/cd/FILES.X" ] || fail "no index beside the catalogue: $(ls "$WORK/cd")"
chmod 555 "$WORK/cd"
E2E_ENV="$cache ${as_user[*]}" E2E_REDIRECT="2>err" run_peldra cd/files.txt
expect_row 1 "Count: 2 " 15
keys F10
expect_exit 0
[ ! -s "$WORK/err" ] || fail "standard error holds: $(cat "$WORK/err")"
[ ! -e "$WORK/cache" ] || fail "a cache was made: $(find "$WORK/cache")"
ok "a valid index beside the catalogue in a read-only folder is read there"
finish
