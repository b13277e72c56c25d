# shellcheck shell=bash
# Repeats what did not run, so that a green run does not hide it, and says how the run ended.

# A check that cannot run in this run's namespace says NOT RUN in its log,
# and ctest names a test that skipped; both are repeated here.
report_what_did_not_run() {
  grep -h "NOT RUN\|(Skipped)" build/ctest-*.log build/documented-*.log || true
  if [ -e build/no-wine ]; then
    echo
    echo "########################################################################"
    echo "# NOT TESTED: THE WINDOWS MODULE. Wine could not start a 32-bit program"
    echo "# on this machine (build/wine-boot.log says why), so no Windows test"
    echo "# program ran; only the win32 checks that need no Wine did."
    echo "########################################################################"
    step "all tests that this machine can run passed"
  else
    step "all tests passed"
  fi
}
