#!/usr/bin/env bash
# Every test of every build: installs what is missing, builds the presets
# native, asan, linux-i386 and win32, and runs their tests (win32 under
# Wine, with a private Xvfb because the module's hidden window needs a
# display).
#
# The Windows tier depends on the machine: where 32-bit code runs natively,
# every win32 test; where it is emulated (or TARNE_I386=emulated asks for
# that path on any machine), the smoke tier, whose two Windows program starts fit the time
# a test run has there.
set -euo pipefail
cd "$(dirname "$0")/.."

step() { echo "== $* (at $SECONDS s)"; }

scripts/install-deps.sh
if [ "${TARNE_I386:-}" = emulated ] && [ -z "${TARNE_EMULATION_NAMESPACE:-}" ]; then
  # The emulated path on any machine, in namespaces of this run's own (see
  # enable-i386.sh); uid 0 stays uid 0, so files keep their owner.
  exec unshare --user --map-root-user --mount --fork env TARNE_EMULATION_NAMESPACE=1 "$0" "$@"
fi
mkdir -p build

i386_mode=$(scripts/enable-i386.sh)
echo "== i386 binaries run $i386_mode"

# Compiled objects are kept in the user's cache and shared by every clone.
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1

# The Wine prefix is made ready in the background while the builds run.
WINEPREFIX=$(scripts/boot-wine.sh --prefix "$i386_mode")
export WINEPREFIX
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
scripts/boot-wine.sh "$i386_mode" > build/wine-boot.log 2>&1 &
boot_pid=$!

if [ "$i386_mode" = native ]; then
  tier=(); tier_targets=()
  tier_line="full tier: 32-bit code runs natively here, so every win32 test"
else
  # Only what the smoke tier runs is built: the rest of the win32 build
  # would cost minutes of both cores that the Wine set-up beside it needs.
  tier=(-L 'smoke|host'); tier_targets=(--target tarne_mark core_tests)
  tier_line="smoke tier: 32-bit code is emulated here and every Windows program start costs minutes, so the two smoke starts and the checks that need no Wine"
fi

jobs=$(nproc)
for preset in native asan linux-i386 win32; do
  step "build $preset"
  targets=()
  if [ "$preset" = win32 ]; then targets=("${tier_targets[@]}"); fi
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j"$jobs" "${targets[@]}" >/dev/null
done

# Most tests run the module for whole seconds on one core: two at a time.
for preset in native asan linux-i386; do
  step "test $preset"
  ctest --preset "$preset" -j"$jobs"
done

step "test win32"
if wait "$boot_pid"; then
  boot_pid=
  tail -n 1 build/wine-boot.log
  echo "== win32 $tier_line"
  ctest --preset win32 -j"$jobs" "${tier[@]}"
else
  boot_pid=
  cat build/wine-boot.log >&2
  echo "WARNING: Wine could not start here; of the win32 build only the checks that need no Wine run." >&2
  ctest --preset win32 -L host
fi
step "fuzz targets"
scripts/run-fuzz.sh
step "all tests passed"
