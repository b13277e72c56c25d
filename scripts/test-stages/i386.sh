# shellcheck shell=bash
# Makes i386 binaries runnable and says how: i386_mode is native, emulated or absent (i386_why then says why).

make_i386_runnable() {
  i386_mode=$(scripts/enable-i386.sh 2>build/enable-i386.log) || { cat build/enable-i386.log >&2; exit 1; }
  if [ "$i386_mode" = absent ]; then
    # enable-i386.sh's standard error says why.
    i386_why=$(sed 's/^enable-i386: //' build/enable-i386.log)
    echo "== i386 binaries cannot run here: $i386_why"
    record "not-run: the linux-i386 tests: $i386_why"
  else
    echo "== i386 binaries run $i386_mode"
  fi
}
