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
if [ -z "${TARNE_TEST_NAMESPACE:-}" ]; then
  # The run goes on in a process namespace of its own: when it ends, however
  # it ends, the kernel ends every process it started, Wine's services and
  # clients whose server has died included.
  namespaces=(--pid --fork --kill-child --mount-proc)
  if [ "${TARNE_I386:-}" = emulated ]; then
    # The emulated path on any machine, with a binfmt_misc of this run's own
    # (see enable-i386.sh); uid 0 stays uid 0, so files keep their owner.
    namespaces=(--user --map-root-user --mount "${namespaces[@]}")
  fi
  exec unshare "${namespaces[@]}" env TARNE_TEST_NAMESPACE=1 "$0" "$@"
fi
mkdir -p build

i386_mode=$(scripts/enable-i386.sh)
echo "== i386 binaries run $i386_mode"

# Compiled objects are kept in the user's cache and shared by every clone.
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1

# The Wine prefix is made ready in the background while the builds run.
WINEPREFIX=$(scripts/boot-wine.sh --prefix "$i386_mode")
export WINEPREFIX WINEARCH=win32
. scripts/wine-session.sh
export WINEDEBUG=-all
# winedbg off: a crash then fails its test at once instead of waiting in a debugger.
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
# Xvfb picks a free display and writes its number once it accepts clients.
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>build/xvfb-display >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 300); do
  if [ -s build/xvfb-display ] || ! kill -0 "$xvfb_pid" 2>/dev/null; then break; fi
  sleep 0.1
done
if ! [ -s build/xvfb-display ]; then
  echo "run-tests: Xvfb did not start a display" >&2
  exit 1
fi
export DISPLAY=:$(cat build/xvfb-display)
boot_pid=
cleanup() {
  if [ -n "$boot_pid" ]; then kill "$boot_pid" >/dev/null 2>&1 || true; fi
  end_session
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

# Most tests, and most of README's commands, run the module for whole
# seconds of the wall clock: they wait on its timed steps rather than on the
# processor. So the three Linux presets' tests (each two at a time) and
# README's commands run side by side; their output is shown one after the
# other.
#
# They run without the right to raise a priority: as root, every module run
# would take its timed steps to nice -20, and the compilers, the emulated
# processors and the scripts beside it would get about a hundredth of a core
# for those seconds. No test here depends on the raised priority.
side_by_side() { # name command...
  local name=$1; shift
  setpriv --bounding-set=-sys_nice "$@" >"build/$name.log" 2>&1 &
  side_names+=("$name"); side_pids+=($!)
}
step "tests of native, asan and linux-i386, and README's commands in short, side by side"
side_names=(); side_pids=()
for preset in native asan linux-i386; do
  side_by_side "ctest-$preset" ctest --preset "$preset"
done
side_by_side readme-commands scripts/readme-commands.sh
failed=()
for i in "${!side_names[@]}"; do
  wait "${side_pids[i]}" || failed+=("${side_names[i]}")
done
for name in "${side_names[@]}"; do
  echo "== $name"
  cat "build/$name.log"
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "run-tests: failed: ${failed[*]} (build/<name>.log)" >&2
  exit 1
fi

step "test win32"
wine_status=0
wait "$boot_pid" || wine_status=$?
boot_pid=
no_wine=
case $wine_status in
  0)
    tail -n 1 build/wine-boot.log
    echo "== win32 $tier_line"
    ctest --preset win32 "${tier[@]}"
    if [ "$i386_mode" = native ]; then
      step "the Windows zip under Wine, unpacked into a path with a space"
      python3 tests/packaging/check_packages.py build/packages --under-wine
    fi
    ;;
  3)
    cat build/wine-boot.log >&2
    if [ "$i386_mode" = native ]; then
      # Where 32-bit code runs natively Wine has always started: a failure
      # here is this tree's own.
      echo "run-tests: Wine could not start a 32-bit program, although this machine runs 32-bit code natively" >&2
      exit 1
    fi
    # Under emulation Wine has been seen to stop working on a machine for
    # reasons outside the project (Wine could not start a trivial 32-bit
    # program twice, each in a new session): the run stays green and says
    # so in its last lines.
    no_wine=yes
    ctest --preset win32 -L host
    ;;
  *)
    cat build/wine-boot.log >&2
    echo "run-tests: the Wine set-up failed with exit code $wine_status" >&2
    exit 1
    ;;
esac
step "fuzz targets"
scripts/run-fuzz.sh
# A check that cannot run in this run's namespace says NOT RUN in its log;
# it is repeated here, so that a green run does not hide it.
grep -h "NOT RUN" build/ctest-*.log build/readme-commands.log || true
if [ -n "$no_wine" ]; then
  echo
  echo "########################################################################"
  echo "# NOT TESTED: THE WINDOWS MODULE. Wine could not start a 32-bit program"
  echo "# on this machine (build/wine-boot.log says why), so no Windows test"
  echo "# program ran; only the win32 checks that need no Wine did."
  echo "########################################################################"
  step "all tests that this machine can run passed"
else
  step "all tests passed"
fi
