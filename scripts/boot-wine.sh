#!/usr/bin/env bash
# The Wine prefix that the win32 tests run in, kept in the user's cache
# outside any clone and shared by every clone on the machine.
#
#   boot-wine.sh --prefix MODE   print the prefix's path for MODE (native|emulated)
#   boot-wine.sh MODE            make that prefix ready; DISPLAY must be set
#
# A prefix is reused while Wine's version and the way 32-bit code runs are
# those it was built with and a 32-bit program started in it returns its exit
# code. Anything else (no stamp, because its set-up never finished; another
# version; a failed start) gets the prefix deleted and built anew: a new
# prefix takes minutes where 32-bit code is emulated, and a broken one would
# fail every test after it. Where 32-bit code runs only under qemu-i386, Wine
# reports spurious errors during set-up, so success is judged by a program
# that runs afterwards, not by wineboot's exit code.
#
# The check runs under a persistent wineserver that this script leaves
# running, and the caller ends it (wineserver -k): the tests' programs then
# join the session the check started. Each new session runs wineboot and the
# services again, which costs minutes where 32-bit code is emulated.
set -uo pipefail

cache=${XDG_CACHE_HOME:-${HOME:?}/.cache}/tarne_mark
prefix_of() { echo "$cache/wine-$1"; }

if [ "${1:-}" = --prefix ]; then
  prefix_of "${2:?native or emulated}"
  exit 0
fi
mode=${1:?native or emulated}
prefix=$(prefix_of "$mode")
export WINEPREFIX=$prefix
stamp=$prefix/tarne-prefix-ready
identity="$(wine --version 2>/dev/null) i386=$mode"
budget=${WINE_BOOT_SECONDS:-2400}
started=$(date +%s)
say() { echo "boot-wine: $* after $(( $(date +%s) - started )) s" >&2; }

starts_a_program() {
  wineserver -p
  timeout 1800 wine cmd /c exit 7
  [ $? -eq 7 ]
}

# One clone at a time checks or builds the prefix.
mkdir -p "$cache"
exec 9>"$cache/wine-$mode.lock"
flock 9

if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$identity" ]; then
  if starts_a_program; then
    say "cached prefix $prefix ready ($identity)"
    exit 0
  fi
  say "cached prefix $prefix does not start a program: rebuilding it"
elif [ -e "$prefix" ]; then
  say "prefix $prefix was made by another Wine, another i386 mode or an unfinished set-up: rebuilding it"
fi

wineserver -k >/dev/null 2>&1
rm -rf "$prefix"
mkdir -p "$prefix"
timeout "$budget" sh -c 'wineboot -i; wineserver -w'
if ! starts_a_program; then
  say "Wine did not start a 32-bit program in the new prefix $prefix"
  exit 1
fi
echo "$identity" > "$stamp"
say "new prefix $prefix ready ($identity)"
