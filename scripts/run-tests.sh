#!/usr/bin/env bash
# Every test of every build: installs what is missing, builds the presets
# native, asan, linux-i386 and win32, and runs their tests (win32 under
# Wine, with a private Xvfb because the module's hidden window needs a
# display).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
echo "== i386 binaries run $(scripts/enable-i386.sh)"
mkdir -p build

# The Wine prefix boots in the background while the builds run: where 32-bit
# code is emulated this takes many minutes.
export WINEPREFIX="$PWD/build/wineprefix"
export WINEDEBUG=-all
# winedbg off: a crash then fails its test at once instead of waiting in a debugger.
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
display=:$((90 + RANDOM % 400))
Xvfb "$display" -screen 0 640x480x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
boot_pid=
cleanup() {
  if [ -n "$boot_pid" ]; then kill "$boot_pid" >/dev/null 2>&1 || true; fi
  wineserver -k >/dev/null 2>&1 || true
  kill "$xvfb_pid" >/dev/null 2>&1 || true
}
trap cleanup EXIT
scripts/boot-wine.sh > build/wine-boot.log 2>&1 &
boot_pid=$!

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
if wait "$boot_pid"; then
  boot_pid=
  tail -n 1 build/wine-boot.log
  ctest --preset win32
else
  boot_pid=
  cat build/wine-boot.log >&2
  echo "WARNING: Wine could not start here; of the win32 build only the checks that need no Wine run." >&2
  ctest --preset win32 -L host
fi

scripts/run-fuzz.sh
