# shellcheck shell=bash
# Makes i386 binaries runnable and says how: i386_mode is native or emulated.

make_i386_runnable() {
  i386_mode=$(scripts/enable-i386.sh)
  echo "== i386 binaries run $i386_mode"
}
