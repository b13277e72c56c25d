#!/usr/bin/env bash
# Runs one Windows test program under Wine, in the session the test command
# opened, and tells an emulator crash from a test failure: a crash is run once
# more, a failure never. The win32 build's tests run through it.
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
# server died. A program that failed with qemu's message on its standard error
# crashed the emulator; one that ended with 0 did not, whichever of the
# processes sharing its output printed the message.
attempt() { # log
  local log=$1 output status
  output=$(mktemp -p "$scratch")
  run_watched wine "${program[@]}" >"$output" 2>"$log"
  status=$?
  cat "$output"
  cat "$log" >&2
  return "$status"
}

crashed() { # status log
  [ "$1" -eq "$WINE_EXIT_SERVER_DIED" ] || { [ "$1" -ne 0 ] && grep -q '^qemu: uncaught target signal' "$2"; }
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
  # A file of its own for each try: what outlived the last one may still write to its file.
  log=$(mktemp -p "$scratch")
  attempt "$log"
  status=$?
  if ! crashed "$status" "$log"; then
    exit "$status"
  fi
  what="the Wine server died"
  [ "$status" -ne "$WINE_EXIT_SERVER_DIED" ] && what="the emulator crashed (exit code $status)"
  echo "wine-run: emulator crash, try $try of $tries: $what running ${program[*]}" >&2
done
echo "wine-run: FAILED: ${program[*]} crashed the emulator twice" >&2
exit "$WINE_EXIT_CRASHED_TWICE"
