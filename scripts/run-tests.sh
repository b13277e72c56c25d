#!/usr/bin/env bash
# Every test of every build: installs what is missing, builds the presets
# native, asan, linux-i386 and win32, and runs their tests (win32 under
# Wine, with a private Xvfb because the module's hidden window needs a
# display).
#
# The Windows tier depends on the machine: where 32-bit code runs natively,
# every win32 test; where it is emulated (or TARNE_I386=emulated asks for
# that path on any machine), the smoke tier, whose three Windows program
# starts fit the time a test run has there.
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
  # Nothing in it may raise a priority: as root, every module run would take
  # its timed steps to nice -20, and the compilers, emulated processors and
  # scripts running beside it would get about a hundredth of a core for
  # those seconds. No test depends on the raised priority.
  exec unshare "${namespaces[@]}" setpriv --bounding-set=-sys_nice env TARNE_TEST_NAMESPACE=1 "$0" "$@"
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
# Its exit code goes to a file, for the Windows tests that wait on it.
rm -f build/wine-boot.status
(status=0; scripts/boot-wine.sh "$i386_mode" > build/wine-boot.log 2>&1 || status=$?
 echo "$status" > build/wine-boot.status) &
boot_pid=$!

if [ "$i386_mode" = native ]; then
  tier=(); tier_targets=()
  tier_line="full tier: 32-bit code runs natively here, so every win32 test"
else
  # Only what the smoke tier runs is built: the rest of the win32 build
  # would cost minutes of both cores that the Wine set-up beside it needs.
  tier=(-L 'smoke|host'); tier_targets=(--target tarne_mark core_tests platform_tests)
  tier_line="smoke tier: 32-bit code is emulated here and every Windows program start costs minutes, so the three smoke starts and the checks that need no Wine"
fi

# Runs a command in the background, its output kept in build/NAME.log and
# shown once every one of them has ended; a command that fails is named.
side_names=(); side_pids=()
side_by_side() { # name command...
  local name=$1; shift
  "$@" >"build/$name.log" 2>&1 &
  side_names+=("$name"); side_pids+=($!)
}
# Waits for every command started side by side, shows their output and
# fails naming those that failed.
all_side_by_side_end() {
  local failed=() i name
  for i in "${!side_names[@]}"; do
    wait "${side_pids[i]}" || failed+=("${side_names[i]}")
  done
  for name in "${side_names[@]}"; do
    echo "== $name"
    cat "build/$name.log"
  done
  side_names=(); side_pids=()
  if [ ${#failed[@]} -gt 0 ]; then
    echo "run-tests: failed: ${failed[*]} (build/<name>.log)" >&2
    exit 1
  fi
}

# The four builds side by side: a warm build is mostly configuring and
# linking, one process each.
step "builds of native, asan, linux-i386 and win32, side by side"
build_preset() { # preset targets...
  local preset=$1; shift
  cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset" -j"$(nproc)" "$@" >/dev/null
}
for preset in native asan linux-i386; do
  side_by_side "build-$preset" build_preset "$preset"
done
side_by_side build-win32 build_preset win32 "${tier_targets[@]}"
all_side_by_side_end

# The Windows tests, once the Wine prefix is ready. Where Wine cannot start a
# 32-bit program under emulation, build/no-wine says so to the last lines.
windows_tests() {
  until [ -s build/wine-boot.status ]; do sleep 1; done
  local wine_status
  wine_status=$(cat build/wine-boot.status)
  case $wine_status in
    0)
      tail -n 1 build/wine-boot.log
      echo "== win32 $tier_line"
      ctest --preset win32 "${tier[@]}"
      ;;
    3)
      cat build/wine-boot.log
      if [ "$i386_mode" = native ]; then
        # Where 32-bit code runs natively Wine has always started: a failure
        # here is this tree's own.
        echo "run-tests: Wine could not start a 32-bit program, although this machine runs 32-bit code natively"
        return 1
      fi
      # Under emulation Wine has been seen to stop working on a machine for
      # reasons outside the project (Wine could not start a trivial 32-bit
      # program twice, each in a new session): the run stays green and says
      # so in its last lines.
      touch build/no-wine
      ctest --preset win32 -L host
      ;;
    *)
      cat build/wine-boot.log
      echo "run-tests: the Wine set-up failed with exit code $wine_status"
      return 1
      ;;
  esac
}

# Then every test side by side: most tests, and most of the documented commands,
# run the module for whole seconds of the wall clock and wait on its timed
# steps rather than on the processor. Two tests at a time in every preset.
step "tests of every build, the documented commands in short, and fuzz, side by side"
rm -f build/no-wine
for preset in native asan linux-i386; do
  side_by_side "ctest-$preset" ctest --preset "$preset"
done
side_by_side documented-packages scripts/run-documented-commands.sh packages
side_by_side documented-others scripts/run-documented-commands.sh others
side_by_side windows-tests windows_tests
side_by_side fuzz scripts/run-fuzz.sh
all_side_by_side_end
boot_pid=

# The zip that the documented commands made, in the Wine session still open.
if [ "$i386_mode" = native ]; then
  step "the Windows zip under Wine, unpacked into a path with a space"
  python3 tests/packaging/check_packages.py build/packages --under-wine
fi

# A check that cannot run in this run's namespace says NOT RUN in its log,
# and ctest names a test that skipped; both are repeated here, so that a
# green run does not hide them.
grep -h "NOT RUN\|(Skipped)" build/ctest-*.log build/documented-*.log || true
if [ -e build/no-wine ]; then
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
