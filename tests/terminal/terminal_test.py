#!/usr/bin/env python3
"""The real module on a pseudo-terminal, as a person meets it at a shell.

Each case runs in a session of its own whose controlling terminal is a fresh
pseudo-terminal. The session leader plays the job-control shell: it starts the
module in a process group of its own, in the foreground or the background,
types keys on the terminal (Ctrl-Z, Ctrl-C, Ctrl-\\, Esc, an arrow key), and
moves the job between foreground and background as `fg` and `bg` do.

usage: terminal_test.py MODULE MARKER
"""
import fcntl
import json
import os
import re
import select
import shutil
import signal
import struct
import sys
import tempfile
import termios
import time
import traceback
import unittest

MODULE = None
MARKER = None

# Long enough for a short run on an emulated processor; only a hang reaches it.
TIMEOUT = 120.0

CTRL_Z = b"\x1a"
CTRL_C = b"\x03"
CTRL_BACKSLASH = b"\x1c"
ESC = b"\x1b"
ARROW_UP = b"\x1b[A"
FUNCTION_F1 = b"\x1bOP"


class CaseFailure(Exception):
    pass


def require(condition, message):
    if not condition:
        raise CaseFailure(message)


class Session:
    """The shell's side of the session: the terminal, the job, the report."""

    def __init__(self, master, slave, directory):
        self.master = master
        self.slave = slave
        self.directory = directory
        self.pid = None
        self.status = None

    def mode(self):
        return termios.tcgetattr(self.slave)

    def start(self, words, foreground):
        pid = os.fork()
        if pid == 0:
            try:
                os.setpgid(0, 0)
                if foreground:
                    os.tcsetpgrp(self.slave, os.getpid())
                # The shell ignores these; a job must not inherit that.
                for number in (signal.SIGTTOU, signal.SIGTTIN, signal.SIGTSTP):
                    signal.signal(number, signal.SIG_DFL)
                for fd in (0, 1, 2):
                    os.dup2(self.slave, fd)
                os.chdir(self.directory)
                os.execv(MODULE, [MODULE] + words)
            finally:
                os._exit(127)
        # Both sides set the group, as a shell does; once the child has run
        # execv the parent may not, and the child's own call has done it.
        try:
            os.setpgid(pid, pid)
        except PermissionError:
            pass
        if foreground:
            os.tcsetpgrp(self.slave, pid)
        self.pid = pid

    def to_foreground(self):  # fg
        os.tcsetpgrp(self.slave, self.pid)
        os.killpg(self.pid, signal.SIGCONT)

    def to_background(self):  # bg, after a stop
        os.tcsetpgrp(self.slave, os.getpgrp())
        os.killpg(self.pid, signal.SIGCONT)

    def take_terminal_back(self):  # what the shell does when a job stops
        os.tcsetpgrp(self.slave, os.getpgrp())

    def type(self, keys):
        os.write(self.master, keys)

    def unread_input(self):
        return struct.unpack("i", fcntl.ioctl(self.slave, termios.FIONREAD, b"\0\0\0\0"))[0]

    def wait_until(self, condition, what):
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline:
            if condition():
                return
            time.sleep(0.02)
        raise CaseFailure("timed out waiting until " + what)

    def poll_job(self, flags=os.WUNTRACED):
        """'running', 'stopped' or 'ended' (then self.status holds the status)."""
        if self.status is not None:
            return "ended"
        pid, status = os.waitpid(self.pid, os.WNOHANG | flags)
        if pid == 0:
            return "running"
        if os.WIFSTOPPED(status):
            self.stop_signal = os.WSTOPSIG(status)
            return "stopped"
        self.status = status
        return "ended"

    def wait_for_stop(self):
        states = []  # waitpid reports a stop once
        self.wait_until(lambda: states.append(self.poll_job()) or states[-1] != "running", "the job stops")
        require(states[-1] == "stopped", "the job ended instead of stopping")

    def wait_for_end(self):
        """Waits for the end; a stop on the way (SIGTTOU, SIGTTIN) fails the case."""
        def ended():
            state = self.poll_job()
            if state == "stopped":
                raise CaseFailure("the job was stopped by signal %d" % self.stop_signal)
            return state == "ended"
        self.wait_until(ended, "the module ends")
        require(os.WIFEXITED(self.status), "the module ended by signal %d" % os.WTERMSIG(self.status)
                if os.WIFSIGNALED(self.status) else "the module did not exit")
        return os.WEXITSTATUS(self.status)

    def report(self):
        path = os.path.join(self.directory, "r.txt")
        if not os.path.exists(path):
            return []
        with open(path) as f:
            return f.read().split("\n")

    def wait_for_header(self):
        self.wait_until(lambda: any(line.startswith("Mode=") for line in self.report()),
                        "the report shows its header")

    def wait_for_run_mode(self, original):
        self.wait_until(lambda: not (self.mode()[3] & termios.ICANON),
                        "the module puts the terminal in non-canonical mode")
        require(self.mode() != original, "the run's mode equals the user's")
        require(not (self.mode()[3] & termios.ECHO), "the run's mode still echoes")

    def wait_until_read(self):
        self.wait_until(lambda: self.unread_input() == 0, "the module reads what was typed")


def final_line(lines):
    lines = [line for line in lines if line]
    return lines[-1] if lines else ""


def expect_final_mf_line(session):
    require(re.fullmatch(r"MF=\d+", final_line(session.report())),
            "the report ends with %r, not a final MF line" % final_line(session.report()))


# --- the cases: each runs as the session leader and raises CaseFailure ----------

def background_job_finishes(s):
    original = s.mode()
    s.start([MARKER, "CPU", "SSE", "T", "1", "F", "r.txt"], foreground=False)
    s.type(b"echo typed at the shell\n")
    require(s.wait_for_end() == 0, "exit code is not 0")
    require(s.unread_input() > 0, "the background job read the shell's input")
    expect_final_mf_line(s)
    require(s.mode() == original, "the terminal's mode changed")


def ctrl_z_then_bg_finishes(s):
    original = s.mode()
    s.start([MARKER, "CPU", "SSE", "T", "4", "F", "r.txt"], foreground=True)
    s.wait_for_header()
    s.wait_for_run_mode(original)
    s.type(CTRL_Z)
    s.wait_for_stop()
    s.take_terminal_back()
    require(s.mode() == original, "the user's mode is not back while the job is stopped")
    s.to_background()
    require(s.wait_for_end() == 0, "exit code is not 0")
    expect_final_mf_line(s)
    require(s.mode() == original, "the terminal's mode changed")


def sigstop_then_bg_finishes(s):
    """A stop that the module cannot catch leaves the run's mode in place; the
    shell sets its own, and the job in the background must then neither read
    the terminal (SIGTTIN) nor set its mode (SIGTTOU), even with input waiting."""
    original = s.mode()
    s.start([MARKER, "CPU", "SSE", "T", "4", "F", "r.txt"], foreground=True)
    s.wait_for_header()
    s.wait_for_run_mode(original)
    os.killpg(s.pid, signal.SIGSTOP)
    s.wait_for_stop()
    s.take_terminal_back()
    termios.tcsetattr(s.slave, termios.TCSANOW, original)
    s.to_background()
    s.type(b"echo typed at the shell\n")
    require(s.wait_for_end() == 0, "exit code is not 0")
    expect_final_mf_line(s)
    require(s.mode() == original, "the terminal's mode changed")
    require(s.unread_input() > 0, "the background job read the shell's input")


def ctrl_z_bg_fg_takes_the_terminal_again(s):
    original = s.mode()
    s.start([MARKER, "CPU", "SSE", "T", "600", "F", "r.txt"], foreground=True)
    s.wait_for_header()
    s.wait_for_run_mode(original)
    s.type(CTRL_Z)
    s.wait_for_stop()
    s.take_terminal_back()
    s.to_background()
    time.sleep(1.5)  # steps in the background, with no terminal to read
    require(s.poll_job() == "running", "the background job stopped or ended")
    require(s.mode() == original, "the background job changed the terminal's mode")
    s.to_foreground()
    s.wait_for_run_mode(original)
    s.type(ESC)
    require(s.wait_for_end() == 0, "exit code is not 0")
    expect_final_mf_line(s)
    s.take_terminal_back()
    require(s.mode() == original, "the terminal's mode changed")


def stop_key_restores_mode(key, exit_code):
    def case(s):
        original = s.mode()
        s.start([MARKER, "CPU", "SSE", "T", "600", "F", "r.txt"], foreground=True)
        s.wait_for_header()
        s.wait_for_run_mode(original)
        s.type(key)
        require(s.wait_for_end() == exit_code, "exit code is not %d" % exit_code)
        require(final_line(s.report()) == "Mode=SSE",
                "a run stopped from outside has no final line; the report ends %r" % s.report()[-4:])
        s.take_terminal_back()
        require(s.mode() == original, "the terminal's mode is not as before the run")
    return case


def ending_signal_restores_mode(number):
    """A signal that ends the process (no stop request) still ends it, as
    before, and the terminal gets the user's mode back first. In an
    AddressSanitizer build its own SIGSEGV handler ends the process instead,
    with a report and exit code 1."""
    def ended_as_before(status):
        if os.WIFSIGNALED(status):
            return os.WTERMSIG(status) == number
        return number == signal.SIGSEGV and os.WEXITSTATUS(status) == 1

    def case(s):
        original = s.mode()
        s.start([MARKER, "CPU", "SSE", "T", "600", "F", "r.txt"], foreground=True)
        s.wait_for_header()
        s.wait_for_run_mode(original)
        os.kill(s.pid, number)
        s.wait_until(lambda: s.poll_job() == "ended", "the module ends")
        require(ended_as_before(s.status), "the module did not end by signal %d" % number)
        s.take_terminal_back()
        require(s.mode() == original, "the terminal's mode is not as before the run")
    return case


def escape_sequence_does_not_stop(sequence):
    def case(s):
        original = s.mode()
        s.start([MARKER, "CPU", "SSE", "T", "600", "F", "r.txt"], foreground=True)
        s.wait_for_header()
        s.wait_for_run_mode(original)
        s.type(sequence)
        s.wait_until_read()
        time.sleep(2.5)  # more than two steps after the keys were read
        require(s.poll_job() == "running", "the escape sequence ended the run")
        s.type(ESC)
        require(s.wait_for_end() == 0, "exit code is not 0")
        expect_final_mf_line(s)
        s.take_terminal_back()
        require(s.mode() == original, "the terminal's mode is not as before the run")
    return case


def lone_escape_stops(s):
    original = s.mode()
    s.start([MARKER, "CPU", "SSE", "T", "600", "F", "r.txt"], foreground=True)
    s.wait_for_header()
    s.wait_for_run_mode(original)
    s.type(ESC)
    require(s.wait_for_end() == 0, "exit code is not 0")
    expect_final_mf_line(s)
    s.take_terminal_back()
    require(s.mode() == original, "the terminal's mode is not as before the run")


def run_in_session(case):
    """Runs case with a fresh pseudo-terminal as controlling terminal of a new
    session; returns None or the failure message."""
    master, slave = os.openpty()
    directory = tempfile.mkdtemp(prefix="tarne_terminal_")
    reader, writer = os.pipe()
    leader = os.fork()
    if leader == 0:
        result = None
        try:
            os.close(reader)
            os.setsid()
            fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
            # A shell ignores these so that it can take the terminal back.
            signal.signal(signal.SIGTTOU, signal.SIG_IGN)
            signal.signal(signal.SIGTTIN, signal.SIG_IGN)
            signal.signal(signal.SIGTSTP, signal.SIG_IGN)
            session = Session(master, slave, directory)
            try:
                case(session)
            finally:
                if session.pid is not None and session.poll_job(0) != "ended":
                    os.killpg(session.pid, signal.SIGKILL)
                    os.waitpid(session.pid, 0)
        except CaseFailure as failure:
            result = str(failure)
        except Exception:
            result = traceback.format_exc()
        os.write(writer, json.dumps(result).encode())
        os._exit(0)
    os.close(writer)
    os.close(slave)
    message = b""
    # Drain the terminal while the case runs, so that no write blocks.
    while True:
        ready, _, _ = select.select([reader, master], [], [], TIMEOUT * 4)
        if not ready:
            message = json.dumps("the case hangs").encode()
            os.kill(leader, signal.SIGKILL)
            break
        if master in ready:
            try:
                os.read(master, 4096)
            except OSError:
                pass
        if reader in ready:
            chunk = os.read(reader, 65536)
            if not chunk:
                break
            message += chunk
    os.waitpid(leader, 0)
    os.close(reader)
    os.close(master)
    shutil.rmtree(directory, ignore_errors=True)
    return json.loads(message.decode()) if message else "the session leader died"


class Terminal(unittest.TestCase):
    def check(self, case):
        failure = run_in_session(case)
        self.assertIsNone(failure, failure)

    def test_background_job_finishes(self):
        self.check(background_job_finishes)

    def test_ctrl_z_then_bg_finishes(self):
        self.check(ctrl_z_then_bg_finishes)

    def test_sigstop_then_bg_finishes(self):
        self.check(sigstop_then_bg_finishes)

    def test_ctrl_z_bg_fg_takes_the_terminal_again(self):
        self.check(ctrl_z_bg_fg_takes_the_terminal_again)

    def test_ctrl_c_restores_the_mode(self):
        self.check(stop_key_restores_mode(CTRL_C, 128 + signal.SIGINT))

    def test_ctrl_backslash_restores_the_mode(self):
        self.check(stop_key_restores_mode(CTRL_BACKSLASH, 128 + signal.SIGQUIT))

    def test_sigusr1_ends_with_the_mode_restored(self):
        self.check(ending_signal_restores_mode(signal.SIGUSR1))

    def test_sigsegv_ends_with_the_mode_restored(self):
        self.check(ending_signal_restores_mode(signal.SIGSEGV))

    def test_arrow_key_does_not_stop(self):
        self.check(escape_sequence_does_not_stop(ARROW_UP))

    def test_function_key_does_not_stop(self):
        self.check(escape_sequence_does_not_stop(FUNCTION_F1))

    def test_lone_escape_stops(self):
        self.check(lone_escape_stops)


if __name__ == "__main__":
    MODULE, MARKER = os.path.abspath(sys.argv[1]), sys.argv[2]
    unittest.main(argv=[sys.argv[0], "-v"] + sys.argv[3:])
