# shellcheck shell=bash disable=SC2034,SC2154
# Runs the tests of every build, the documented commands in short, the Windows tests and fuzz, side by side.
# Reads i386_mode.

# Most tests, and most of the documented commands, run the module for whole seconds
# of the wall clock and wait on its timed steps rather than on the processor.
# Two tests at a time in every preset. When any of them fails, the closing
# summary says what failed and the run ends.
test_every_build() { # the script that runs the documented commands
  local documented_commands=$1 preset
  step "tests of every build, the documented commands in short, and fuzz, side by side"
  rm -f build/no-wine
  for preset in native asan linux-i386 win32; do
    # The summary counts this run's cases only.
    rm -f "build/$preset/Testing/Temporary/LastTest.log"
  done
  for preset in native asan; do
    side_by_side "ctest-$preset" ctest --preset "$preset"
  done
  if [ "$i386_mode" != absent ]; then
    side_by_side ctest-linux-i386 ctest --preset linux-i386
  fi
  side_by_side documented-packages "$documented_commands" packages
  side_by_side documented-others "$documented_commands" others
  side_by_side windows-tests windows_tests
  side_by_side fuzz scripts/run-fuzz.sh
  if ! all_side_by_side_end; then
    report_what_did_not_run
    exit 1
  fi
}
