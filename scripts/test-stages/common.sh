# shellcheck shell=bash
# What the stages share: the step lines, the run's record for the closing summary, and commands run side by side.

step() { echo "== $* (at $SECONDS s)"; }

# A line of build/run-record, which scripts/summarize-tests.py reads:
# "windows-tier: TIER: WHY", "not-run: WHAT: WHY", "note: TEXT" or
# "failed: NAME" for a command run side by side that failed.
record() { echo "$*" >> build/run-record; }

# Runs a command in the background, its output kept in build/NAME.log and
# shown once every one of them has ended; a command that fails is named.
side_names=(); side_pids=()
side_by_side() { # name command...
  local name=$1; shift
  "$@" >"build/$name.log" 2>&1 &
  side_names+=("$name"); side_pids+=($!)
}
# Waits for every command started side by side, shows their output and
# returns 1 naming those that failed.
all_side_by_side_end() {
  local failed=() i name
  for i in "${!side_names[@]}"; do
    if ! wait "${side_pids[i]}"; then
      failed+=("${side_names[i]}")
      record "failed: ${side_names[i]}"
    fi
  done
  for name in "${side_names[@]}"; do
    echo "== $name"
    cat "build/$name.log"
  done
  side_names=(); side_pids=()
  if [ ${#failed[@]} -gt 0 ]; then
    echo "run-tests: failed: ${failed[*]} (build/<name>.log)" >&2
    return 1
  fi
}
