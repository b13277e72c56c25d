#!/usr/bin/env python3
"""The Wine prefix's lock (scripts/wine/session.sh's lock_prefix), with
stand-ins for wine and wineserver: boot.sh leaves its session open, but
neither the session's server nor a process that a Wine program leaves
running (as Wine's services outlive the program that started them) holds
the prefix's lock or run.sh's; and a lock that a process left running
holds makes boot.sh give up after WINE_LOCK_SECONDS, naming that process
and what to do, instead of waiting for ever."""

import fcntl
import os
import shutil
import signal
import subprocess
import tempfile
import textwrap
import time
import unittest

from wine_run_test import STAND_IN_SERVER

WINE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "wine")

# The stand-in wine: "--version" names it; any program leaves a process
# running, as a session's services are, records its id and ends with 7, as
# boot.sh's trivial program does.
STAND_IN_WINE = textwrap.dedent("""\
    #!/usr/bin/env bash
    if [ "$1" = --version ]; then echo wine-stand-in; exit 0; fi
    sleep 600 </dev/null >/dev/null 2>&1 &
    echo $! >> "$WINEPREFIX.left-running"
    exit 7
    """)


def alive(pid):
    try:
        os.kill(pid, 0)
        return True
    except ProcessLookupError:
        return False


def opens(pid, path):
    """True when the process has the file open."""
    folder = "/proc/%d/fd" % pid
    return any(os.path.realpath(os.path.join(folder, fd)) == os.path.realpath(path) for fd in os.listdir(folder))


def free(path):
    """True when nobody holds the lock on the file."""
    with open(path, "a") as lock:
        try:
            fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except BlockingIOError:
            return False
        fcntl.flock(lock, fcntl.LOCK_UN)
        return True


class WineLockTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp()
        self.cache = os.path.join(self.scratch, "cache")
        self.prefix = os.path.join(self.cache, "tarne_mark", "wine-native")
        os.makedirs(self.prefix)
        bin_dir = os.path.join(self.scratch, "bin")
        os.mkdir(bin_dir)
        for name, text in (("wineserver", STAND_IN_SERVER), ("wine", STAND_IN_WINE)):
            path = os.path.join(bin_dir, name)
            with open(path, "w") as script:
                script.write(text)
            os.chmod(path, 0o755)
        # A prefix that boot.sh takes for ready, so that it only starts its trivial program in a new session.
        server = "wineserver64" if os.access("/usr/lib/wine/wineserver64", os.X_OK) else "wineserver32"
        with open(os.path.join(self.prefix, "tarne-prefix-ready"), "w") as stamp:
            stamp.write("wine-stand-in i386=native server=%s\n" % server)
        self.environment = dict(os.environ, XDG_CACHE_HOME=self.cache, WINEPREFIX=self.prefix,
                                PATH=bin_dir + os.pathsep + os.environ["PATH"])
        self.holders = []

    def tearDown(self):
        subprocess.run(["wineserver", "-k"], env=self.environment)
        for pid in self.holders + self.left_running():
            if alive(pid):
                os.kill(pid, signal.SIGKILL)
        shutil.rmtree(self.scratch)

    def left_running(self):
        try:
            with open(self.prefix + ".left-running") as pids:
                return [int(pid) for pid in pids.read().split()]
        except FileNotFoundError:
            return []

    def run_script(self, command, **environment):
        """The script's exit code and standard error; a script that waits on past the time-out is ended, its
        whole group, and fails the test."""
        script = subprocess.Popen(command, env=dict(self.environment, **environment), stderr=subprocess.PIPE,
                                  stdout=subprocess.DEVNULL, text=True, start_new_session=True)
        try:
            _, errors = script.communicate(timeout=60)
        except subprocess.TimeoutExpired:
            os.killpg(script.pid, signal.SIGKILL)
            script.communicate()
            self.fail("%s still waits after 60 s" % " ".join(command))
        return script.returncode, errors

    def hold(self, path):
        """A process left running that holds the lock on the file the way a Wine process that inherited the
        lock's fd does: the shell that took the lock has ended, and the process it started holds it on."""
        holder = subprocess.run(["bash", "-c", 'exec 9>"$1"; flock 9; setsid sleep 600 </dev/null >/dev/null 2>&1 &'
                                 ' echo $!', "hold", path], capture_output=True, text=True, check=True)
        pid = int(holder.stdout)
        self.holders.append(pid)
        return pid

    def assert_no_lock_held(self):
        """Neither lock is held, and no process that Wine left running has either file open."""
        with open(self.prefix + ".server-pid") as server_pid:
            left = [int(server_pid.read())] + self.left_running()
        locks = (self.prefix + ".lock", self.prefix + ".server-pid.lock")
        for pid in left:
            self.assertTrue(alive(pid), "process %d, which Wine left running, has ended" % pid)
            for lock in locks:
                self.assertFalse(opens(pid, lock), "process %d, which Wine left running, holds %s open" % (pid, lock))
        for lock in locks:
            self.assertTrue(free(lock), "%s is held" % lock)

    def test_what_wine_leaves_running_holds_no_lock(self):
        status, errors = self.run_script([os.path.join(WINE, "boot.sh"), "native"])
        self.assertEqual(status, 0, errors)
        self.assertIn("boot-wine: cached prefix %s ready" % self.prefix, errors)
        self.assert_no_lock_held()
        # run.sh joins the session boot.sh left open, then starts one of its own under its lock.
        for server_running in (True, False):
            with self.subTest(server_running=server_running):
                if not server_running:
                    subprocess.run(["wineserver", "-k"], env=self.environment, check=True)
                status, errors = self.run_script([os.path.join(WINE, "run.sh"), "test.exe"])
                self.assertEqual(status, 7, errors)
                self.assertEqual("wine-run: no Wine server: starting a new session" in errors, not server_running)
                self.assert_no_lock_held()
        self.assertEqual(len(self.left_running()), 3)

    def test_a_lock_held_by_a_process_left_running(self):
        holder = self.hold(self.prefix + ".lock")
        status, errors = self.run_script([os.path.join(WINE, "boot.sh"), "native"], WINE_LOCK_SECONDS="2")
        self.assertEqual(status, 4, errors)  # WINE_EXIT_LOCKED
        self.assertEqual(errors.splitlines(), [
            "wine-lock: waiting up to 2 s for %s.lock, held by PID %d (sleep)" % (self.prefix, holder),
            "wine-lock: %s.lock still held after 2 s by PID %d (sleep). A Wine session left running in this prefix "
            "(a run by hand, an earlier run that was killed) ends with \"WINEPREFIX=%s wineserver -k\"; another "
            "test command using it: let it end, or give this one a cache of its own (XDG_CACHE_HOME=DIR)"
            % (self.prefix, holder, self.prefix),
        ])
        self.assertFalse(os.path.exists(self.prefix + ".server-pid"), "boot.sh went on without the lock")
        # Once the holder has ended, boot.sh takes the lock at once and says nothing of it.
        os.kill(holder, signal.SIGKILL)
        for _ in range(100):
            if free(self.prefix + ".lock"):
                break
            time.sleep(0.05)
        status, errors = self.run_script([os.path.join(WINE, "boot.sh"), "native"], WINE_LOCK_SECONDS="2")
        self.assertEqual(status, 0, errors)
        self.assertNotIn("wine-lock:", errors)


if __name__ == "__main__":
    unittest.main()
