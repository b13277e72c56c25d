# shellcheck shell=bash disable=SC2034,SC2154
# Chooses the Windows test tier by the machine, never by the clock.
# Reads i386_mode; sets tier, tier_targets and tier_line for the stages after it.

choose_windows_tier() {
  if [ "$i386_mode" = native ]; then
    tier=(); tier_targets=()
    tier_line="full tier: 32-bit code runs natively here, so every win32 test"
  else
    # Only what the smoke tier runs is built: the rest of the win32 build
    # would cost minutes of both cores that the Wine set-up beside it needs.
    tier=(-L 'smoke|host'); tier_targets=(--target tarne_mark core_tests platform_tests)
    tier_line="smoke tier: 32-bit code is emulated here and every Windows program start costs minutes, so the three smoke starts and the checks that need no Wine"
  fi
}
