#!/usr/bin/env bash
# Makes the Wine prefix that the win32 tests run in ready, and leaves a
# session open in it for them to join.
#
#   boot.sh --prefix MODE   print the prefix's path for MODE (native|emulated)
#   boot.sh MODE            make that prefix ready; DISPLAY must be set
#
# Exit codes, files it writes and the environment it reads: README.md here.
#
# A prefix is reused while Wine's version and the way 32-bit code runs are
# those it was built with and a 32-bit program starts in it; anything else
# (no stamp, because its set-up never finished; another version; a failed
# start) gets it built anew. Where 32-bit code runs only under qemu-i386,
# Wine reports spurious errors during set-up, so success is judged by a
# program that runs afterwards, not by wineboot's exit code.
# shellcheck source-path=SCRIPTDIR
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
# shellcheck source=session.sh
. "$here/session.sh"
stamp=$prefix/tarne-prefix-ready
# Debian's wineserver runs the 64-bit server wherever wine64 installed it.
server=wineserver32
[ -x /usr/lib/wine/wineserver64 ] && server=wineserver64
identity="$(wine --version 2>/dev/null) i386=$mode server=$server"
budget=${WINE_BOOT_SECONDS:-2400}
tries=2
# The trivial 32-bit program that shows Wine works ends with this exit code,
# which no failure of Wine's could stand in for.
probe_exit=7
probe_seconds=1800
# Seconds the set-up's server stays after its last client: it ends once
# wineboot has written the prefix to disk.
setup_linger=5
started=$(date +%s)
say() { echo "boot-wine: $* after $(( $(date +%s) - started )) s" >&2; }

# A trivial 32-bit program in a new persistent session, once more in another
# session if the first attempt fails.
starts_a_program() {
  local try status
  for try in $(seq "$tries"); do
    end_session
    if start_session; then
      run_watched timeout "$probe_seconds" wine cmd /c exit "$probe_exit"
      status=$?
      [ "$status" -eq "$probe_exit" ] && return 0
      say "a 32-bit program in the prefix ended with $status ($WINE_EXIT_SERVER_DIED: the server died, $WINE_EXIT_STALLED: it stood still), try $try of $tries"
    else
      say "no Wine server started, try $try of $tries"
    fi
  done
  end_session
  return 1
}

# wineboot in a session of its own, which ends when Wine has written the
# prefix to disk; once more if the server dies under it or it stands still.
set_up_prefix() {
  local try status
  for try in $(seq "$tries"); do
    end_session
    rm -rf "$prefix"
    mkdir -p "$prefix"
    start_session "$setup_linger" || { say "no Wine server started for the set-up"; continue; }
    run_watched timeout "$budget" wineboot -i
    status=$?
    case $status in
      "$WINE_EXIT_SERVER_DIED") say "the Wine server died during the set-up, try $try of $tries" ;;
      "$WINE_EXIT_STALLED") say "the set-up stood still, try $try of $tries" ;;
      *)
        wait "$(cat "$(server_pid_file)")" 2>/dev/null
        return 0
        ;;
    esac
  done
  return 1
}

# One clone at a time checks or builds the prefix (a test command holds the
# lock for its whole run, and this script then shares it).
mkdir -p "$cache"
lock_prefix || exit "$WINE_EXIT_LOCKED"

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
exit "$WINE_EXIT_NO_32BIT_PROGRAM"
