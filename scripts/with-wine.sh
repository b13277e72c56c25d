#!/usr/bin/env bash
# Runs a command with a display and a ready Wine prefix for the win32 build:
# a private Xvfb (the module's hidden window needs a display), a prefix in
# build/win32/wineprefix, and Wine kept quiet. Exits 77 when Wine cannot
# start a 32-bit program here within WINE_BOOT_SECONDS.
set -euo pipefail
cd "$(dirname "$0")/.."

export WINEPREFIX="$PWD/build/win32/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
boot_seconds=${WINE_BOOT_SECONDS:-1200}

display=:$((90 + RANDOM % 400))
Xvfb "$display" -screen 0 640x480x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  kill "$xvfb_pid" >/dev/null 2>&1 || true
}
trap cleanup EXIT

if [ ! -f "$WINEPREFIX/.prefix-ready" ]; then
  mkdir -p "$WINEPREFIX"
  started=$(date +%s)
  timeout "$boot_seconds" sh -c 'wineboot -i >/dev/null 2>&1; wineserver -w' || true
  if timeout 300 wine cmd /c exit 7 >/dev/null 2>&1; [ $? -eq 7 ]; then
    touch "$WINEPREFIX/.prefix-ready"
    echo "with-wine: prefix ready after $(( $(date +%s) - started )) s" >&2
  else
    echo "with-wine: Wine could not start a 32-bit program here within ${boot_seconds} s" >&2
    exit 77
  fi
fi
"$@"
