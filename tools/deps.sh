#!/usr/bin/env bash
# Checks the build and test tools; installs what is missing from Debian's
# packages when run as root, else says which packages to install.
set -euo pipefail
need=()
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
command -v pkg-config >/dev/null || need+=(pkg-config)
pkg-config --exists ncursesw 2>/dev/null || need+=(libncurses-dev)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
# ci: everything tools/test.sh builds and checks.
mode=${1:-}
is() { [ "$mode" = "$1" ] || [ "$mode" = ci ]; }
if is test; then
  command -v tmux >/dev/null || need+=(tmux)
fi
if [ "$mode" = ci ]; then
  command -v clang-format >/dev/null || need+=(clang-format)
  # On Debian: the package's dependencies from dpkg-shlibdeps.
  if command -v dpkg-deb >/dev/null; then
    command -v dpkg-shlibdeps >/dev/null || need+=(dpkg-dev)
  fi
fi
if is bench; then
  [ -f /usr/include/benchmark/benchmark.h ] || need+=(libbenchmark-dev)
  command -v python3 >/dev/null || need+=(python3)
  command -v taskset >/dev/null || need+=(util-linux)
  # ripgrep only adds columns to the shapes' figures: installed as root,
  # else left out with a word on how to get it.
  if ! command -v rg >/dev/null; then
    if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
      need+=(ripgrep)
    else
      echo "ripgrep not found: the shapes run without its columns (sudo apt-get install ripgrep)" >&2
    fi
  fi
  [ -x /usr/bin/time ] || need+=(time)
fi
if is fuzz; then
  command -v clang++ >/dev/null || need+=(clang)
  ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 || need+=(libclang-rt-dev)
fi
[ ${#need[@]} -eq 0 ] && exit 0
if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
  echo "installing: ${need[*]}" >&2
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}" >/dev/null
else
  echo "missing Debian packages: ${need[*]}" >&2
  echo "install them with: sudo apt-get install ${need[*]}" >&2
  exit 1
fi
