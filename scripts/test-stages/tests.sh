# shellcheck shell=bash disable=SC2034
# Runs the tests of every build, the documented commands in short, the Windows tests and fuzz, side by side.
# Clears boot_pid, which the Wine stage set and its clean-up reads.

# Most tests, and most of the documented commands, run the module for whole seconds
# of the wall clock and wait on its timed steps rather than on the processor.
# Two tests at a time in every preset.
test_every_build() { # the script that runs the documented commands
  local documented_commands=$1 preset
  step "tests of every build, the documented commands in short, and fuzz, side by side"
  rm -f build/no-wine
  for preset in native asan linux-i386; do
    side_by_side "ctest-$preset" ctest --preset "$preset"
  done
  side_by_side documented-packages "$documented_commands" packages
  side_by_side documented-others "$documented_commands" others
  side_by_side windows-tests windows_tests
  side_by_side fuzz scripts/run-fuzz.sh
  all_side_by_side_end
  boot_pid=
}
