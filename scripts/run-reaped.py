#!/usr/bin/env python3
"""Runs a command and, once it has ended, kills every process it left
behind, those that started sessions of their own (Wine's server and
services, run_watched's groups) included; exits with the command's own code.

    run-reaped.py COMMAND [ARGUMENT...]

The test command's clean-up where no process namespace may be made (a
container without CAP_SYS_ADMIN): as a child subreaper, this process
inherits every orphan among the command's descendants, so each can still be
found and killed."""

import ctypes
import os
import signal
import sys

PR_SET_CHILD_SUBREAPER = 36


def children():
    """The process ids whose parent is this process."""
    found = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % name) as stat:
                # The parent is the second field after the command's name, which may hold spaces.
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[1]) == os.getpid():
            found.append(int(name))
    return found


def kill_what_is_left():
    # A killed process's own children come to this process in turn; the
    # loop ends once nothing is left to wait for.
    while True:
        for pid in children():
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        try:
            os.wait()
        except ChildProcessError:
            return


def main():
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        sys.exit("run-reaped: prctl(PR_SET_CHILD_SUBREAPER): " + os.strerror(ctypes.get_errno()))
    command = os.fork()
    if command == 0:
        try:
            os.execvp(sys.argv[1], sys.argv[1:])
        finally:
            os._exit(127)
    # An interrupt or termination reaches the command, which ends as it would
    # without this process; what it leaves is killed below.
    for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(number, lambda received, _: os.kill(command, received))
    while True:
        pid, status = os.wait()
        if pid == command:
            break
    kill_what_is_left()
    code = os.waitstatus_to_exitcode(status)
    sys.exit(code if code >= 0 else 128 - code)  # a signal's number is given as the shell gives it


if __name__ == "__main__":
    main()
