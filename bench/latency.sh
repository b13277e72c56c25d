#!/usr/bin/env bash
# tarne_latency's step against a bare C++ chase of the same chain
# (bench/latency_bench.cpp): builds the native preset where it is missing
# (into build/native, or into $TARNE_BENCH_BUILD), then prints one Markdown
# row per size. Sizes in KB and the rounds per size may be given:
#   bench/latency.sh [ROUNDS [SIZE_KB...]]
# Defaults: 9 rounds of two one-second sides at 4 KB, 64 KB, 1 MB, 16 MB,
# 256 MB and 1 GB, about two and a half minutes with the chains' set-up.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TARNE_BENCH_BUILD:-$root/build/native}"
rounds="${1:-9}"
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(4 64 1024 16384 262144 1048576)

if [ ! -f "$build/CMakeCache.txt" ]; then
  (cd "$root" && cmake --preset native -B "$build" >/dev/null)
fi
cmake --build "$build" -j2 --target latency_bench >/dev/null

echo "| size | program ns/load | bare ns/load | speed ratio (median) | min | max |"
echo "|---|---|---|---|---|---|"
for size in "${sizes[@]}"; do
  "$build/latency_bench" "$size" "$rounds"
done
