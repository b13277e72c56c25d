#!/usr/bin/env python3
"""scripts/wine/run.sh, the way the win32 tests are run under Wine, with
stand-ins for wine and wineserver: a program that fails is not run again, one
that crashes the emulator (qemu's uncaught signal, or the Wine server dying
under it) before any case has a result, or whose session stands still (no processor time
used and nothing written to the prefix, or qemu's message and then neither),
is run once more (never after a result), in a new session when the server is
gone, and a second crash fails. A process that the program leaves running with its
output does not keep wine-run waiting."""

import os
import shutil
import signal
import subprocess
import tempfile
import textwrap
import unittest

WINE_RUN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "wine", "run.sh")

# The stand-in server records its process id, listens on a Unix socket as
# Wine's does, and lives until it is killed.
STAND_IN_SERVER = textwrap.dedent("""\
    #!/usr/bin/env python3
    import os, signal, socket, sys
    prefix = os.environ["WINEPREFIX"]
    if "-k" in sys.argv:
        try:
            os.kill(int(open(prefix + ".stand-in-server").read()), signal.SIGKILL)
        except (OSError, ValueError):
            pass
        sys.exit(0)
    path = os.path.join(prefix, "socket")
    if os.path.exists(path):
        os.unlink(path)
    open(prefix + ".stand-in-server", "w").write(str(os.getpid()))
    listener = socket.socket(socket.AF_UNIX)
    listener.bind(path)
    listener.listen()
    signal.pause()
    """)

# The stand-in wine takes the next step of the plan: ok, fail, qemu (the
# emulator's crash), qemu-after-a-result and qemu-after-a-failure (the crash
# after a case's result), kill-server-after-a-result, qemu-elsewhere (qemu's message from another process that
# shares the output, and the program ends well), leave-child (a process that
# inherits the output outlives the program, as Wine's services do) or
# kill-server (the server dies and the client waits on its pipe for ever),
# sleep (it waits for ever using no processor time), qemu-then-sleep (qemu's
# message, then that wait), busy (it computes for three times the stall
# setting, writing nothing) or write-prefix (it sleeps as long, writing a file
# in the prefix twice a second).
STAND_IN_WINE = textwrap.dedent("""\
    #!/usr/bin/env python3
    import os, signal, subprocess, sys, time
    prefix = os.environ["WINEPREFIX"]
    with open(prefix + ".plan") as plan:
        steps = plan.read().split()
    with open(prefix + ".plan", "w") as plan:
        plan.write(" ".join(steps[1:]))
    with open(prefix + ".calls", "a") as calls:
        calls.write(" ".join(sys.argv[1:]) + "\\n")
    step = steps[0]
    if step == "ok":
        sys.exit(0)
    if step == "fail":
        sys.exit(1)
    if step == "qemu":
        sys.stderr.write("qemu: uncaught target signal 11 (Segmentation fault) - core dumped\\n")
        sys.exit(139)
    if step == "qemu-after-a-result":
        print("[       OK ] Suite.Passes (0 ms)")
        sys.stderr.write("qemu: uncaught target signal 11 (Segmentation fault) - core dumped\\n")
        sys.exit(139)
    if step == "qemu-after-a-failure":
        print("[  FAILED  ] Suite.Fails (3 ms)")
        sys.stderr.write("qemu: uncaught target signal 6 (Aborted) - core dumped\\n")
        sys.exit(134)
    if step == "kill-server-after-a-result":
        print("[  SKIPPED ] Suite.Skips (0 ms)", flush=True)
        os.kill(int(open(prefix + ".stand-in-server").read()), signal.SIGKILL)
        time.sleep(3600)
    if step == "qemu-elsewhere":
        sys.stderr.write("qemu: uncaught target signal 11 (Segmentation fault) - core dumped\\n")
        print("program output")
        sys.exit(0)
    if step == "leave-child":
        child = subprocess.Popen(["sleep", "600"])
        open(prefix + ".child", "w").write(str(child.pid))
        print("program output")
        sys.exit(0)
    if step == "kill-server":
        os.kill(int(open(prefix + ".stand-in-server").read()), signal.SIGKILL)
        time.sleep(3600)
    if step == "sleep":
        signal.pause()
    if step == "qemu-then-sleep":
        sys.stderr.write("qemu: uncaught target signal 11 (Segmentation fault) - core dumped\\n")
        sys.stderr.flush()
        signal.pause()
    end = time.monotonic() + 3 * int(os.environ["WINE_STALL_SECONDS"])
    if step == "busy":
        while time.monotonic() < end:
            pass
        sys.exit(0)
    if step == "write-prefix":
        while time.monotonic() < end:
            open(os.path.join(prefix, "written"), "w").close()
            time.sleep(0.5)
        sys.exit(0)
    sys.exit("stand-in wine: unknown step " + step)
    """)


# readlink, slow to name where a standard error leads when STUB_SLOW_READLINK is set: as a shell that the
# machine's load keeps from running while the command it started writes at once.
SLOW_READLINK = textwrap.dedent("""\
    #!/usr/bin/env bash
    case $1 in /proc/*/fd/2) [ -n "${STUB_SLOW_READLINK:-}" ] && sleep 1 ;; esac
    exec /usr/bin/readlink "$@"
    """)


class WineRunTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp()
        self.prefix = os.path.join(self.scratch, "prefix")
        os.mkdir(self.prefix)
        bin_dir = os.path.join(self.scratch, "bin")
        os.mkdir(bin_dir)
        for name, text in (("wineserver", STAND_IN_SERVER), ("wine", STAND_IN_WINE), ("readlink", SLOW_READLINK)):
            path = os.path.join(bin_dir, name)
            with open(path, "w") as script:
                script.write(text)
            os.chmod(path, 0o755)
        self.environment = dict(os.environ, WINEPREFIX=self.prefix, PATH=bin_dir + os.pathsep + os.environ["PATH"])

    def tearDown(self):
        subprocess.run(["wineserver", "-k"], env=self.environment)
        shutil.rmtree(self.scratch)

    def run_plan(self, steps, stall_seconds=180, slow_readlink=""):
        with open(self.prefix + ".plan", "w") as plan:
            plan.write(" ".join(steps))
        result = subprocess.run([WINE_RUN, "test.exe", "--flag"], capture_output=True, text=True, timeout=60,
                                env=dict(self.environment, WINE_STALL_SECONDS=str(stall_seconds),
                                         STUB_SLOW_READLINK=slow_readlink))
        with open(self.prefix + ".calls") as calls:
            return result, calls.read().splitlines()

    def test_endings(self):
        # plan, exit code, starts of the program, words its standard error must hold
        cases = [
            (["ok"], 0, 1, ["starting a new session"]),
            (["fail"], 1, 1, []),
            (["qemu", "ok"], 0, 2, ["emulator crash, try 1 of 2: the emulator crashed (exit code 139)"]),
            (["qemu", "fail"], 1, 2, ["try 1 of 2"]),
            (["qemu", "qemu"], 125, 2, ["FAILED: test.exe --flag crashed the emulator twice"]),
            (["kill-server", "ok"], 0, 2, ["try 1 of 2: the Wine server died", "no Wine server: starting"]),
            (["kill-server", "kill-server"], 125, 2, ["crashed the emulator twice"]),
            (["qemu-elsewhere"], 0, 1, ["qemu: uncaught target signal"]),
            # A case had its result: the ending is the program's own, never run again.
            (["qemu-after-a-result", "ok"], 139, 1, ["qemu: uncaught target signal"]),
            (["qemu-after-a-failure", "ok"], 134, 1, ["qemu: uncaught target signal"]),
            (["kill-server-after-a-result", "ok"], 250, 1, []),
        ]
        for steps, exit_code, starts, words in cases:
            with self.subTest(plan=steps):
                if os.path.exists(self.prefix + ".calls"):
                    os.unlink(self.prefix + ".calls")
                result, calls = self.run_plan(steps)
                self.assertEqual(result.returncode, exit_code, result.stderr)
                self.assertEqual(calls, ["test.exe --flag"] * starts)
                for word in words:
                    self.assertIn(word, result.stderr)
                if exit_code != 125:
                    self.assertNotIn("crashed the emulator twice", result.stderr)
                if starts == 1:
                    self.assertNotIn("emulator crash, try", result.stderr)

    def test_a_session_that_stands_still(self):
        # plan, stall setting in seconds, whether the watch is slow to find the program's standard error,
        # exit code, starts of the program, words its standard error must hold
        still = "wine-watch: no Wine process used the processor and nothing was written to the prefix for 2 s"
        qemu = "wine-watch: qemu reported an uncaught target signal and the session then stood still: ending " \
               "wine test.exe --flag"
        cases = [
            (["sleep", "ok"], 2, "", 0, 2, [still, "try 1 of 2: the Wine session stood still running test.exe"]),
            (["sleep", "sleep"], 2, "", 125, 2, [still, "crashed the emulator twice"]),
            # qemu's message while nothing moves ends the wait long before the stall setting would, also when
            # it came before the watch looked where the program's standard error leads.
            (["qemu-then-sleep", "ok"], 30, "", 0, 2, [qemu]),
            (["qemu-then-sleep", "ok"], 30, "1", 0, 2, [qemu]),
            # Progress of either kind leaves the program alone.
            (["busy"], 2, "", 0, 1, []),
            (["write-prefix"], 2, "", 0, 1, []),
        ]
        for steps, stall_seconds, slow_readlink, exit_code, starts, words in cases:
            with self.subTest(plan=steps, slow_readlink=slow_readlink):
                if os.path.exists(self.prefix + ".calls"):
                    os.unlink(self.prefix + ".calls")
                result, calls = self.run_plan(steps, stall_seconds, slow_readlink)
                self.assertEqual(result.returncode, exit_code, result.stderr)
                self.assertEqual(calls, ["test.exe --flag"] * starts)
                for word in words:
                    self.assertIn(word, result.stderr)
                if starts == 1:
                    self.assertNotIn("wine-watch:", result.stderr)

    def test_output_left_open_by_a_child(self):
        # The program's output reaches the caller, and wine-run ends with the program, not with the process
        # it left behind (run_plan's timeout is far shorter than the child's life).
        try:
            result, calls = self.run_plan(["leave-child"])
        finally:
            with open(self.prefix + ".child") as child:
                os.kill(int(child.read()), signal.SIGKILL)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(calls, ["test.exe --flag"])
        self.assertEqual(result.stdout, "program output\n")

    def test_joins_a_live_session(self):
        # A session the test command opened is joined, not replaced.
        self.run_plan(["ok"])
        server = open(self.prefix + ".stand-in-server").read()
        result, _ = self.run_plan(["ok"])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertNotIn("starting a new session", result.stderr)
        self.assertEqual(open(self.prefix + ".stand-in-server").read(), server)


if __name__ == "__main__":
    unittest.main()
