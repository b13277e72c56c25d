# shellcheck shell=bash
# The closing summary: what ran, what was skipped and why, what did not run and why.

# scripts/summarize-tests.py reads the logs and build/run-record; its last
# line is "tests: N passed, N failed, N skipped", and it fails when a case failed.
report_what_did_not_run() {
  if [ -e build/no-wine ]; then
    echo
    echo "########################################################################"
    echo "# NOT TESTED: THE WINDOWS MODULE. Wine could not start a 32-bit program"
    echo "# on this machine (build/wine-boot.log says why), so no Windows test"
    echo "# program ran; only the win32 checks that need no Wine did."
    echo "########################################################################"
  fi
  step "closing summary"
  python3 scripts/summarize-tests.py build
}
