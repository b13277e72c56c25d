#!/usr/bin/env bash
# Runs the bench: builds the native preset where it is missing (into
# build/native, or into $TARNE_BENCH_BUILD), then prints the Markdown tables
# of bench/run_bench.py. Takes about fifteen minutes, with --copies about an
# hour; extra arguments go to run_bench.py (--rounds, --max-rounds, --seconds,
# --no-callgrind, --quick, --copies).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TARNE_BENCH_BUILD:-$root/build/native}"

if [ ! -f "$build/CMakeCache.txt" ]; then
  (cd "$root" && cmake --preset native -B "$build" >/dev/null)
fi
cmake --build "$build" -j2 --target tarne_mark tarne_host bench_loops >/dev/null

exec python3 "$root/bench/run_bench.py" --build "$build" "$@"
