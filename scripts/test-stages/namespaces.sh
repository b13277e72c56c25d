# shellcheck shell=bash
# Re-runs the test command in a process namespace of its own, unable to raise a priority;
# where namespaces are refused (a container without CAP_SYS_ADMIN), under scripts/run-reaped.py instead.

# Returns only inside the namespace (or under run-reaped.py); outside it, the
# test command starts again there with the same arguments.
enter_namespaces() { # the test command's arguments...
  if [ -n "${TARNE_TEST_NAMESPACE:-}" ]; then return 0; fi
  # The run goes on in a process namespace of its own: when it ends, however
  # it ends, the kernel ends every process it started, Wine's services and
  # clients whose server has died included.
  local namespaces=(--pid --fork --kill-child --mount-proc) refused
  if [ "${TARNE_I386:-}" = emulated ]; then
    # The emulated path on any machine, with a binfmt_misc of this run's own
    # (see enable-i386.sh); uid 0 stays uid 0, so files keep their owner.
    namespaces=(--user --map-root-user --mount "${namespaces[@]}")
  fi
  # Nothing in it may raise a priority: as root, every module run would take
  # its timed steps to nice -20, and the compilers, emulated processors and
  # scripts running beside it would get about a hundredth of a core for
  # those seconds. No test depends on the raised priority.
  local run=(setpriv --bounding-set=-sys_nice env TARNE_TEST_NAMESPACE=1 "$0" "$@")
  if refused=$(unshare "${namespaces[@]}" true 2>&1); then
    exec unshare "${namespaces[@]}" "${run[@]}"
  fi
  # A child subreaper ends, once the run has ended, whatever it left running.
  export TARNE_NO_NAMESPACE=$refused
  exec scripts/run-reaped.py "${run[@]}"
}

# Says, and records for the closing summary, how the run's processes are ended.
say_how_processes_end() {
  if [ -n "${TARNE_NO_NAMESPACE:-}" ]; then
    echo "== no process namespace ($TARNE_NO_NAMESPACE): scripts/run-reaped.py ends what the run leaves running"
    record "note: no process namespace ($TARNE_NO_NAMESPACE); scripts/run-reaped.py ended what the run left running"
  fi
}
