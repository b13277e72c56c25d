#!/usr/bin/env bash
# Builds the fuzz preset and runs each libFuzzer target from its seed corpus
# (tests/fuzz/corpus/<target>), all at once. Fails on any crash, leak,
# sanitizer report or broken invariant; the input that caused it is left in
# build/fuzz/ and named in the output.
#
#   scripts/run-fuzz.sh               the test command's check: a fixed number
#                                     of executions each, about 30 seconds of
#                                     an idle core, however busy the machine
#   scripts/run-fuzz.sh 120           120 seconds each
#   scripts/run-fuzz.sh --runs 10000000   that many executions each
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A limit=([command_line]=-runs=1000000 [report]=-runs=400000 [results]=-runs=45000)
if [ "${1:-}" = "--runs" ]; then
  limit=([command_line]=-runs=${2:?--runs needs a count} [report]=-runs=$2 [results]=-runs=$2)
elif [ -n "${1:-}" ]; then
  limit=([command_line]=-max_total_time=$1 [report]=-max_total_time=$1 [results]=-max_total_time=$1)
fi

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j2 >/dev/null

# One target a core, side by side.
fuzz_target() {
  local target=$1
  # New inputs go to a corpus in the build tree; the committed seeds stay as they are.
  local corpus=build/fuzz/corpus/$target
  mkdir -p "$corpus"
  local log=build/fuzz/$target.log
  exec build/fuzz/${target}_fuzz "${limit[$target]}" -max_len=4096 -print_final_stats=1 \
    -artifact_prefix="build/fuzz/$target-" "$corpus" "tests/fuzz/corpus/$target" >"$log" 2>&1
}

targets=(command_line report results)
pids=()
# Whatever ends this script ends its fuzzers too.
trap 'for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done' EXIT
for target in "${targets[@]}"; do
  echo "== fuzz $target (${limit[$target]})"
  fuzz_target "$target" &
  pids+=($!)
done
failed=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  status=0
  wait "${pids[$i]}" || status=$?
  log=build/fuzz/$target.log
  grep -E '^#[0-9]+.*DONE|^stat::(number_of_executed_units|peak_rss_mb)' "$log" || true
  if [ "$status" -ne 0 ]; then
    tail -n 80 "$log" >&2
    echo "run-fuzz: $target failed (exit code $status); whole output in $log" >&2
    failed=1
  fi
done
exit "$failed"
