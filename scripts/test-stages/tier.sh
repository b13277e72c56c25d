# shellcheck shell=bash disable=SC2034,SC2154
# Chooses the Windows test tier by the machine, never by the clock.
# Reads i386_mode and i386_why; sets tier, tier_targets, tier_name and tier_why for the stages after it.

choose_windows_tier() {
  if [ "$i386_mode" = native ]; then
    tier=(); tier_targets=()
    tier_name=full tier_why="32-bit code runs natively here, so every win32 test"
    return
  fi
  # Only what the smoke tier runs is built: the rest of the win32 build
  # would cost minutes of both cores that the Wine set-up beside it needs.
  tier_targets=(--target tarne_mark core_tests platform_tests)
  if [ "$i386_mode" = emulated ]; then
    tier=(-L 'smoke|host')
    tier_name=smoke tier_why="32-bit code is emulated here and every Windows program start costs minutes, so the three smoke starts and the checks that need no Wine"
  else
    tier=(-L host)
    tier_name=none tier_why="Wine's programs are 32-bit x86 code, which cannot run here ($i386_why), so only the checks that need no Wine"
  fi
}
