# shellcheck shell=bash disable=SC2154
# Wine for the win32 tests: its environment, a private display, the prefix made ready in the background.
# The exit codes and files met here are those of scripts/wine/README.md.
# Reads i386_mode, tier, tier_name and tier_why, which earlier stages set.

# The Wine prefix for this i386 mode, and what every Wine program of the run
# is started with.
set_wine_environment() {
  WINEPREFIX=$(scripts/wine/boot.sh --prefix "$i386_mode")
  export WINEPREFIX WINEARCH=win32
  # shellcheck source=scripts/wine/session.sh
  . scripts/wine/session.sh
  export WINEDEBUG=-all
  # winedbg off: a crash then fails its test at once instead of waiting in a debugger.
  export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
}

# A private Xvfb, since the module's hidden window needs a display: it picks
# a free display and writes its number once it accepts clients.
start_display() {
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
  DISPLAY=:$(cat build/xvfb-display)
  export DISPLAY
}

# The prefix made ready while the builds run; its exit code goes to a file,
# for the Windows tests that wait on it. Whatever ends the run ends the
# set-up (and with it the prefix's lock), the Wine session and the display.
boot_wine_in_background() {
  boot_pid=
  trap end_wine_and_display EXIT
  rm -f build/wine-boot.status
  # Where i386 code cannot run, neither can Wine's programs.
  if [ "$tier_name" = none ]; then return; fi
  # The set-up's process takes the prefix's lock and keeps it until the run
  # ends it: its fd is this process's alone, so that no other process of the
  # run holds it (lock_prefix in session.sh). Whoever holds it is named at
  # once, here and in the log.
  mkdir -p "$(dirname "$WINEPREFIX")"
  (exec 9>"$(prefix_lock_file)"
   status=0
   lock_prefix 2>&1 | tee build/wine-boot.log >&2 || status=${PIPESTATUS[0]}
   if [ "$status" -eq 0 ]; then scripts/wine/boot.sh "$i386_mode" >> build/wine-boot.log 2>&1 || status=$?; fi
   echo "$status" > build/wine-boot.status
   # Holding no output of the run's: a reader of it waits for no more than the run.
   exec sleep infinity >/dev/null 2>&1) &
  boot_pid=$!
}

# The session ends before the lock is let go: a run waiting for it may start one at once.
end_wine_and_display() {
  end_session
  if [ -n "$boot_pid" ]; then kill "$boot_pid" >/dev/null 2>&1 || true; fi
  kill "$xvfb_pid" >/dev/null 2>&1 || true
}

# The Windows tests, once the Wine prefix is ready. Where Wine cannot start a
# 32-bit program under emulation or in a container, build/no-wine says so to the last lines.
windows_tests() {
  if [ "$tier_name" = none ]; then
    echo "== win32 $tier_name tier: $tier_why"
    record "windows-tier: $tier_name: $tier_why"
    ctest --preset win32 "${tier[@]}"
    return
  fi
  until [ -s build/wine-boot.status ]; do sleep 1; done
  local wine_status
  wine_status=$(cat build/wine-boot.status)
  case $wine_status in
    0)
      tail -n 1 build/wine-boot.log
      echo "== win32 $tier_name tier: $tier_why"
      record "windows-tier: $tier_name: $tier_why"
      ctest --preset win32 "${tier[@]}"
      ;;
    "$WINE_EXIT_NO_32BIT_PROGRAM")
      cat build/wine-boot.log
      if [ "$i386_mode" = native ] && [ -z "${TARNE_NO_NAMESPACE:-}" ]; then
        # Where 32-bit code runs natively and the run has its namespaces Wine
        # has always started: a failure here is this tree's own.
        echo "run-tests: Wine could not start a 32-bit program, although this machine runs 32-bit code natively"
        return 1
      fi
      # Under emulation Wine has been seen to stop working on a machine for
      # reasons outside the project (Wine could not start a trivial 32-bit
      # program twice, each in a new session), and a container may deny it
      # what it needs: the run stays green and says so in its last lines.
      touch build/no-wine
      record "windows-tier: none: Wine could not start a 32-bit program ($(tail -n 1 build/wine-boot.log)), so only the checks that need no Wine"
      ctest --preset win32 -L host
      ;;
    "$WINE_EXIT_LOCKED")
      cat build/wine-boot.log
      echo "run-tests: another process held the Wine prefix's lock, so no Windows test ran"
      return 1
      ;;
    *)
      cat build/wine-boot.log
      echo "run-tests: the Wine set-up failed with exit code $wine_status"
      return 1
      ;;
  esac
}
