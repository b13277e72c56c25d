#!/usr/bin/env bash
# Every test of every build: installs what is missing, builds the presets
# native, asan, linux-i386 and win32, and runs their tests (win32 under Wine).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
i386_mode=$(scripts/enable-i386.sh)
jobs=$(nproc)

for preset in native asan linux-i386 win32; do
  echo "== build $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j"$jobs" >/dev/null
done

for preset in native asan linux-i386; do
  echo "== test $preset"
  ctest --preset "$preset"
done

echo "== test win32"
if [ "$i386_mode" = native ]; then
  scripts/with-wine.sh ctest --preset win32
else
  # Wine runs 32-bit Windows code as 32-bit x86 code of the host; this
  # kernel runs none, and Wine under qemu-i386 does not boot a prefix. Only
  # the checks that need no Wine run here.
  echo "WARNING: this kernel cannot run 32-bit x86 code: the win32 test binaries are built but NOT run under Wine here." >&2
  ctest --preset win32 -L host
fi
