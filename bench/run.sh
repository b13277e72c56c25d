#!/usr/bin/env bash
# Runs the bench: builds the native preset where it is missing (into
# build/native, or into $TARNE_BENCH_BUILD), installs likwid-bench as an outside
# reference where it is missing and this is a Debian machine run as root, then
# prints the Markdown table. Takes about five minutes.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TARNE_BENCH_BUILD:-$root/build/native}"

if [ ! -f "$build/CMakeCache.txt" ]; then
  (cd "$root" && cmake --preset native -B "$build" >/dev/null)
fi
cmake --build "$build" -j2 --target tarne_mark bench_loops >/dev/null

if ! command -v likwid-bench >/dev/null && [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get install -y -qq likwid >/dev/null 2>&1 ||
    { apt-get update -qq >/dev/null 2>&1 && apt-get install -y -qq likwid >/dev/null 2>&1; } ||
    echo "run.sh: likwid could not be installed; the table has no outside reference" >&2
fi

exec python3 "$root/bench/run_bench.py" --build "$build"
