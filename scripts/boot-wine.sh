#!/usr/bin/env bash
# Creates the Wine prefix that the win32 tests run in and checks that it
# starts a 32-bit program. Expects WINEPREFIX and DISPLAY set by the caller.
# Where 32-bit code runs only under qemu-i386, a new prefix takes many
# minutes and Wine reports spurious errors on the way, so success is judged
# by a program that runs afterwards, not by wineboot's exit code.
set -uo pipefail

budget=${WINE_BOOT_SECONDS:-1500}
started=$(date +%s)
mkdir -p "$WINEPREFIX"
timeout "$budget" sh -c 'wineboot -i; wineserver -w'
timeout 600 wine cmd /c exit 7
status=$?
if [ "$status" -ne 7 ]; then
  echo "boot-wine: Wine did not start a 32-bit program (status $status) after $(( $(date +%s) - started )) s" >&2
  exit 1
fi
echo "boot-wine: prefix ready after $(( $(date +%s) - started )) s" >&2
