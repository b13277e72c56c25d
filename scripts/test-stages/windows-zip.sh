# shellcheck shell=bash disable=SC2154
# Runs the Windows zip that README's commands made under Wine, where 32-bit code runs natively.
# Reads i386_mode, which the i386 stage sets.

# In the Wine session still open.
check_windows_zip_under_wine() {
  if [ "$i386_mode" = native ]; then
    step "the Windows zip under Wine, unpacked into a path with a space"
    python3 tests/packaging/check_packages.py build/packages --under-wine
  fi
}
