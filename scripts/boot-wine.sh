#!/usr/bin/env bash
# The Wine prefix that the win32 tests run in, kept in the user's cache
# outside any clone and shared by every clone on the machine.
#
#   boot-wine.sh --prefix MODE   print the prefix's path for MODE (native|emulated)
#   boot-wine.sh MODE            make that prefix ready; DISPLAY must be set
#
# Exit codes: 0 ready, with the session open; 3 Wine cannot start a 32-bit
# program on this machine (the caller says so and runs no Windows program).
#
# A 32-bit (win32) prefix, as the module's own platform is, served by the
# native 64-bit wineserver where Debian's wine64 brings one: the server,
# which every Wine process talks to all the time, then never runs under an
# emulator. A prefix is reused while Wine's version and the way 32-bit code
# runs are those it was built with and a 32-bit program starts in it;
# anything else (no stamp, because its set-up never finished; another
# version; a failed start) gets it built anew. Where 32-bit code runs only
# under qemu-i386, Wine reports spurious errors during set-up, so success is
# judged by a program that runs afterwards, not by wineboot's exit code.
#
# The check leaves its session open (see wine-session.sh): the tests'
# programs join it, since each new session runs wineboot and the services
# again, which costs minutes where 32-bit code is emulated. The caller ends it.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)

cache=${XDG_CACHE_HOME:-${HOME:?}/.cache}/tarne_mark
prefix_of() { echo "$cache/wine-$1"; }

if [ "${1:-}" = --prefix ]; then
  prefix_of "${2:?native or emulated}"
  exit 0
fi
mode=${1:?native or emulated}
prefix=$(prefix_of "$mode")
export WINEPREFIX=$prefix WINEARCH=win32
. "$here/wine-session.sh"
stamp=$prefix/tarne-prefix-ready
# Debian's wineserver runs the 64-bit server wherever wine64 installed it.
server=wineserver32
[ -x /usr/lib/wine/wineserver64 ] && server=wineserver64
identity="$(wine --version 2>/dev/null) i386=$mode server=$server"
budget=${WINE_BOOT_SECONDS:-2400}
started=$(date +%s)
say() { echo "boot-wine: $* after $(( $(date +%s) - started )) s" >&2; }

# A trivial 32-bit program in a new persistent session, once more in another
# session if the first attempt fails.
starts_a_program() {
  local try status
  for try in 1 2; do
    end_session
    if start_session; then
      run_watched timeout 1800 wine cmd /c exit 7
      status=$?
      [ "$status" -eq 7 ] && return 0
      say "a 32-bit program in the prefix ended with $status (250: the server died), try $try of 2"
    else
      say "no Wine server started, try $try of 2"
    fi
  done
  end_session
  return 1
}

# wineboot in a session of its own, which ends when Wine has written the
# prefix to disk; once more if the server dies under it.
set_up_prefix() {
  local try status
  for try in 1 2; do
    end_session
    rm -rf "$prefix"
    mkdir -p "$prefix"
    start_session 5 || { say "no Wine server started for the set-up"; continue; }
    run_watched timeout "$budget" wineboot -i
    status=$?
    if [ "$status" -ne 250 ]; then
      wait "$(cat "$(server_pid_file)")" 2>/dev/null
      return 0
    fi
    say "the Wine server died during the set-up, try $try of 2"
  done
  return 1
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
  say "prefix $prefix was made by another Wine, another i386 mode, another server or an unfinished set-up: rebuilding it"
fi

if set_up_prefix && starts_a_program; then
  echo "$identity" > "$stamp"
  say "new prefix $prefix ready ($identity)"
  exit 0
fi
say "Wine did not start a 32-bit program in the new prefix $prefix"
exit 3
