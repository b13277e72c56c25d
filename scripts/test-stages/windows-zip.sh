# shellcheck shell=bash disable=SC2154
# Runs the Windows zip that README's commands made under Wine, in the full Windows tier.
# Reads tier_name, which the tier stage sets.

# In the Wine session still open; its output is kept for the closing summary.
check_windows_zip_under_wine() {
  if [ "$tier_name" != full ]; then
    record "not-run: the Windows zip under Wine: it runs in the full Windows tier only, and this run's is $tier_name"
  elif [ -e build/no-wine ]; then
    record "not-run: the Windows zip under Wine: Wine could not start a 32-bit program here"
  else
    step "the Windows zip under Wine, unpacked into a path with a space"
    if ! python3 tests/packaging/check_packages.py build/packages --under-wine > build/windows-zip.log 2>&1; then
      cat build/windows-zip.log
      report_what_did_not_run
      exit 1
    fi
    cat build/windows-zip.log
  fi
}
