# shellcheck shell=bash disable=SC2034
# Runs the tests of every build, README's commands in short, the Windows tests and fuzz, side by side.
# Clears boot_pid, which the Wine stage set and its clean-up reads.

# Most tests, and most of README's commands, run the module for whole seconds
# of the wall clock and wait on its timed steps rather than on the processor.
# Two tests at a time in every preset.
test_every_build() { # the script that runs README's commands
  local readme_commands=$1 preset
  step "tests of every build, README's commands in short, and fuzz, side by side"
  rm -f build/no-wine
  for preset in native asan linux-i386; do
    side_by_side "ctest-$preset" ctest --preset "$preset"
  done
  side_by_side readme-packages "$readme_commands" packages
  side_by_side readme-others "$readme_commands" others
  side_by_side windows-tests windows_tests
  side_by_side fuzz scripts/run-fuzz.sh
  all_side_by_side_end
  boot_pid=
}
