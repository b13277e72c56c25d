#!/usr/bin/env bash
# Runs one Windows test program under Wine, in the session the test command
# opened (see wine-session.sh), and tells an emulator crash from a test
# failure. The win32 build's tests run through it.
#
# An emulator crash is the Wine server dying while the program runs, or the
# program killed by qemu's "uncaught target signal". Such a program is
# started once more, in a new session if the server is gone; a second crash
# fails the test with a line that says so. Any other ending is the program's
# own and passes through unchanged: a test failure is never retried.
set -uo pipefail
here=$(dirname "$0")
. "$here/wine-session.sh"

crash_exit=125

# Runs the program once, its output kept in files and shown when it ends:
# Wine processes that it starts and that outlive it (the desktop, or the
# services of a session it had to boot) inherit its output, and would hold a
# pipe of ours open for as long as they live. Exit code 250: its server
# died. A program that failed with qemu's message on its standard error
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
  [ "$1" -eq 250 ] || { [ "$1" -ne 0 ] && grep -q '^qemu: uncaught target signal' "$2"; }
}

program=("$@")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

for try in 1 2; do
  if ! session_alive; then
    echo "wine-run: no Wine server: starting a new session" >&2
    # Parallel tests may find the server gone at once: one starts the next.
    (
      flock 8
      # It outlives each program by half a minute, long enough for the next
      # test to join it.
      session_alive || start_session 30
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
  [ "$status" -ne 250 ] && what="the emulator crashed (exit code $status)"
  echo "wine-run: emulator crash, try $try of 2: $what running ${program[*]}" >&2
done
echo "wine-run: FAILED: ${program[*]} crashed the emulator twice" >&2
exit "$crash_exit"
