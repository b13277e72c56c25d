#!/usr/bin/env bash
# Runs one Windows test program under Wine, in the session the test command
# opened, and tells an emulator crash from a test failure: a crash before any
# test result is run once more, a failure never. The win32 build's tests run
# through it; the test command's closing summary names every retry.
#
#   run.sh PROGRAM [ARGUMENT...]
#
# Exit codes, files and environment: README.md here.
# shellcheck source-path=SCRIPTDIR
set -uo pipefail
here=$(dirname "$0")
# shellcheck source=session.sh
. "$here/session.sh"
tries=2
# Seconds a session this script starts outlives its last program: long
# enough for the next test to join it.
session_linger=30

# Runs the program once, its output kept in files and shown when it ends:
# Wine processes that it starts and that outlive it (the desktop, or the
# services of a session it had to boot) inherit its output, and would hold a
# pipe of ours open for as long as they live. WINE_EXIT_SERVER_DIED: its
# server died; WINE_EXIT_STALLED: its session stood still.
attempt() { # output log
  run_watched wine "${program[@]}" >"$1" 2>"$2"
  local status=$?
  cat "$1"
  cat "$2" >&2
  return "$status"
}

# The emulator's own crash, the one ending run again: the program gave no
# test result at all (no GoogleTest case line), and its server died under it,
# its session stood still (run_watched) or it failed with qemu's message on
# its standard error. Once a case has a
# result, passed or failed, the ending is the program's own; one that ended
# with 0 did not crash, whichever of the processes sharing its output printed
# the message.
crashed() { # status output log
  [ "$1" -ne 0 ] || return 1
  if grep -qE '^\[ +(OK|FAILED|SKIPPED|PASSED) +\]' "$2"; then return 1; fi
  [ "$1" -eq "$WINE_EXIT_SERVER_DIED" ] || [ "$1" -eq "$WINE_EXIT_STALLED" ] ||
    grep -q '^qemu: uncaught target signal' "$3"
}

program=("$@")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

for try in $(seq "$tries"); do
  if ! session_alive; then
    echo "wine-run: no Wine server: starting a new session" >&2
    # Parallel tests may find the server gone at once: one starts the next.
    (
      flock 8
      session_alive || start_session "$session_linger"
    ) 8>"$(server_pid_file).lock" || { echo "wine-run: no Wine session could be started" >&2; exit 1; }
  fi
  # Files of its own for each try: what outlived the last one may still write to its files.
  output=$(mktemp -p "$scratch")
  log=$(mktemp -p "$scratch")
  attempt "$output" "$log"
  status=$?
  if ! crashed "$status" "$output" "$log"; then
    exit "$status"
  fi
  case $status in
    "$WINE_EXIT_SERVER_DIED") what="the Wine server died" ;;
    "$WINE_EXIT_STALLED") what="the Wine session stood still" ;;
    *) what="the emulator crashed (exit code $status)" ;;
  esac
  echo "wine-run: emulator crash, try $try of $tries: $what running ${program[*]}" >&2
done
echo "wine-run: FAILED: ${program[*]} crashed the emulator twice" >&2
exit "$WINE_EXIT_CRASHED_TWICE"
