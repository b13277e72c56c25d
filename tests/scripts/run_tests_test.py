#!/usr/bin/env python3
"""scripts/run-tests.sh, the test command, with stand-ins for everything it
drives (the other scripts, unshare, setpriv, cmake, ctest, Xvfb and
wineserver): it starts itself again in its namespaces without the right to
raise a priority, or under scripts/run-reaped.py where namespaces are
refused, which ends what it left running; chooses the tiers by the machine
(namespaces or none, i386 native, emulated or absent, Wine starting or not),
reads the Wine set-up's exit code from its status file, fails naming what
failed, and ends with a summary of the cases and of what did not run and
why."""

import os
import re
import shutil
import signal
import stat
import subprocess
import tempfile
import textwrap
import unittest

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
RUN_TESTS = os.path.join(SOURCE, "scripts", "run-tests.sh")

TRACE = 'echo "$(basename "$0") $*" >> "$TRACE"\n'

# Each stand-in records its call; STUB_* variables choose how it ends.
STAND_INS = {
    "scripts/install-deps.sh": TRACE,
    "scripts/enable-i386.sh": TRACE + textwrap.dedent("""\
        [ "$STUB_MODE" = absent ] && echo "enable-i386: no i386 code here (a stand-in)" >&2
        echo "$STUB_MODE"
        """),
    "scripts/wine/boot.sh": TRACE + textwrap.dedent("""\
        if [ "$1" = --prefix ]; then echo "$STUB_PREFIX"; exit 0; fi
        echo "boot-wine: set-up"
        echo "boot-wine: ready with DISPLAY=$DISPLAY WINEPREFIX=$WINEPREFIX WINEARCH=$WINEARCH"
        exit "$STUB_BOOT"
        """),
    # A process tree that outlives the run unless the run ends it: a session of its own, as Wine's server has.
    "scripts/run-fuzz.sh": TRACE + textwrap.dedent("""\
        setsid sh -c 'sleep 600 & echo $! > "$LEFT_RUNNING"; wait' >/dev/null 2>&1 &
        until [ -s "$LEFT_RUNNING" ]; do sleep 0.1; done
        echo fuzzed
        """),
    "bin/nproc": 'echo 2\n',
    "bin/unshare": TRACE + textwrap.dedent("""\
        if [ -n "$STUB_UNSHARE_REFUSED" ]; then echo "unshare: unshare failed: Operation not permitted" >&2; exit 1; fi
        while [ "${1#-}" != "$1" ]; do shift; done
        exec "$@"
        """),
    "bin/setpriv": TRACE + 'shift\nexec "$@"\n',
    "bin/cmake": TRACE + 'case " $* " in *" $STUB_BUILD_FAILS "*) exit 2 ;; esac\n',
    # Leaves, as ctest does, each test's output in LastTest.log: a case passed, one skipped, and one failed
    # in the preset STUB_TESTS_FAIL names.
    "bin/ctest": TRACE + textwrap.dedent("""\
        echo "ctest $* in namespace $TARNE_TEST_NAMESPACE"
        # The Windows tests run while the run holds the prefix's lock, which keeps another run out of the prefix.
        if [ "$2" = win32 ]; then
          if flock -n "$STUB_PREFIX.lock" true; then echo "the prefix's lock free"; else echo "the prefix's lock held"; fi >> "$TRACE"
        fi
        log=build/$2/Testing/Temporary/LastTest.log
        mkdir -p "$(dirname "$log")"
        verdict=Passed; case=OK
        case " $* " in *" $STUB_TESTS_FAIL "*) verdict=Failed; case=FAILED ;; esac
        printf '%s\\n' "1/1 Testing: a_test" "Output:" "[ RUN      ] Suite.Passes" "[       OK ] Suite.Passes (0 ms)" \\
          "[ RUN      ] Suite.Skips" "a_test.cpp:9: Skipped" "no such processor here" "[  SKIPPED ] Suite.Skips (0 ms)" \\
          "[ RUN      ] Suite.Fails" "[  $case  ] Suite.Fails (0 ms)" "<end of output>" "Test time =   0.01 sec" \\
          "Test $verdict." > "$log"
        [ "$verdict" = Passed ]
        """),
    "bin/Xvfb": TRACE + '[ -n "$STUB_NO_DISPLAY" ] && exit 1\necho 42 >&3\nexec sleep 60\n',
    "bin/wineserver": TRACE,
}


def alive(pid):
    """True while the process lives (a zombie counts as dead)."""
    try:
        with open("/proc/%d/stat" % pid) as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
    except FileNotFoundError:
        return False


def documented_commands_script():
    """The script run-tests.sh hands the documented commands to, as it names it."""
    with open(RUN_TESTS) as script:
        found = re.search(r"^test_every_build (\S+)$", script.read(), re.M)
    return found.group(1)


class RunTestsTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp()
        self.tree = os.path.join(self.scratch, "tree")
        shutil.copytree(os.path.join(SOURCE, "scripts", "test-stages"), os.path.join(self.tree, "scripts", "test-stages"))
        os.makedirs(os.path.join(self.tree, "scripts", "wine"))
        for name in ("run-tests.sh", "wine/session.sh", "summarize-tests.py", "run-reaped.py"):
            shutil.copy(os.path.join(SOURCE, "scripts", name), os.path.join(self.tree, "scripts", name))
        stand_ins = dict(STAND_INS)
        stand_ins[documented_commands_script()] = TRACE + 'echo "documented $1"\n[ "$1" = others ] && echo "a command: NOT RUN"\nexit 0\n'
        for name, text in stand_ins.items():
            path = os.path.join(self.tree, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as stand_in:
                stand_in.write("#!/usr/bin/env bash\n" + text)
            os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)
        # Run as python3 PATH.
        os.makedirs(os.path.join(self.tree, "tests", "packaging"))
        with open(os.path.join(self.tree, "tests", "packaging", "check_packages.py"), "w") as stand_in:
            stand_in.write(textwrap.dedent("""\
                import os, sys
                with open(os.environ["TRACE"], "a") as trace:
                    trace.write("check_packages.py " + " ".join(sys.argv[1:]) + "\\n")
                print("zip checked")
                """))

    def tearDown(self):
        left = self.left_running()
        if left is not None and alive(left):  # a run that failed to end it
            os.kill(left, signal.SIGKILL)
        shutil.rmtree(self.scratch)

    def left_running(self):
        """The process id of what the fuzz stand-in left running, if it ran."""
        try:
            with open(os.path.join(self.scratch, "left-running")) as pid:
                return int(pid.read())
        except FileNotFoundError:
            return None

    def run_tests(self, mode="native", boot=0, build_fails="none", tests_fail="none", no_display="",
                  stale_no_wine=False, unshare_refused="", **environment):
        trace = os.path.join(self.scratch, "trace")
        if os.path.exists(trace):
            os.unlink(trace)
        shutil.rmtree(os.path.join(self.tree, "build"), ignore_errors=True)
        if os.path.exists(os.path.join(self.scratch, "left-running")):
            os.unlink(os.path.join(self.scratch, "left-running"))
        if stale_no_wine:  # an earlier run's
            os.mkdir(os.path.join(self.tree, "build"))
            open(os.path.join(self.tree, "build", "no-wine"), "w").close()
        env = {key: value for key, value in os.environ.items()
               if key not in ("TARNE_TEST_NAMESPACE", "TARNE_NO_NAMESPACE", "TARNE_I386", "DISPLAY", "WINEPREFIX")}
        env.update(PATH=os.path.join(self.tree, "bin") + os.pathsep + os.environ["PATH"], TRACE=trace,
                   STUB_MODE=mode, STUB_BOOT=str(boot), STUB_BUILD_FAILS=build_fails,
                   STUB_TESTS_FAIL=tests_fail, STUB_NO_DISPLAY=no_display, STUB_UNSHARE_REFUSED=unshare_refused,
                   LEFT_RUNNING=os.path.join(self.scratch, "left-running"),
                   STUB_PREFIX=os.path.join(self.scratch, "prefix"), **environment)
        result = subprocess.run(["scripts/run-tests.sh", "--an-argument"], cwd=self.tree, env=env,
                                capture_output=True, text=True, timeout=120)
        with open(trace) as calls:
            return result, calls.read().splitlines()

    def assert_in_order(self, lines, expected):
        positions = []
        for line in expected:
            self.assertIn(line, lines)
            positions.append(lines.index(line))
        self.assertEqual(positions, sorted(positions), lines)

    def summary(self, result):
        """The closing summary: the lines after its step line."""
        lines = result.stdout.splitlines()
        start = [i for i, line in enumerate(lines) if line.startswith("== closing summary")]
        self.assertEqual(len(start), 1, result.stdout)
        return lines[start[0] + 1:]

    def test_native_machine(self):
        result, calls = self.run_tests()
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(calls[:4], [
            "install-deps.sh ",
            "unshare --pid --fork --kill-child --mount-proc true",
            "unshare --pid --fork --kill-child --mount-proc setpriv --bounding-set=-sys_nice "
            "env TARNE_TEST_NAMESPACE=1 scripts/run-tests.sh --an-argument",
            "setpriv --bounding-set=-sys_nice env TARNE_TEST_NAMESPACE=1 scripts/run-tests.sh --an-argument",
        ])
        lines = [re.sub(r" \(at \d+ s\)$", "", line) for line in result.stdout.splitlines()]
        self.assert_in_order(lines, [
            "== i386 binaries run native",
            "== builds of native, asan, linux-i386 and win32, side by side",
            "== tests of every build, the documented commands in short, and fuzz, side by side",
            "== windows-tests",
            "boot-wine: ready with DISPLAY=:42 WINEPREFIX=%s WINEARCH=win32" % os.path.join(self.scratch, "prefix"),
            "== win32 full tier: 32-bit code runs natively here, so every win32 test",
            "ctest --preset win32 in namespace 1",
            "== the Windows zip under Wine, unpacked into a path with a space",
            "zip checked",
            "== closing summary",
        ])
        # Each build's cases, the skip by its reason, what did not run, and the sum last.
        self.assertEqual(self.summary(result), [
            "native: 2 passed, 0 failed, 1 skipped",
            "asan: 2 passed, 0 failed, 1 skipped",
            "linux-i386: 2 passed, 0 failed, 1 skipped",
            "win32: 2 passed, 0 failed, 1 skipped",
            "windows tier: full: 32-bit code runs natively here, so every win32 test",
            "skipped 4: no such processor here (native 1, asan 1, linux-i386 1, win32 1)",
            "  a_test Suite.Skips",
            "  a_test Suite.Skips",
            "  a_test Suite.Skips",
            "  a_test Suite.Skips",
            "retried: no program",
            "fuzz: no target ran",
            "a command: NOT RUN",
            "tests: 8 passed, 0 failed, 4 skipped",
        ])
        self.assertNotIn("boot-wine: set-up", lines)  # only the set-up's last line when it succeeded
        self.assertIn("cmake --build --preset win32 -j2", calls)
        self.assertIn("the prefix's lock held", calls)
        self.assertIn("check_packages.py build/packages --under-wine", calls)
        self.assertEqual(calls[-1], "wineserver -k")  # the session ends with the run
        self.assertEqual(result.stderr, "")

    def test_tiers_by_machine(self):
        # namespaces refused, i386 mode, the Wine set-up's exit code -> the Windows tier line of the summary,
        # whether the linux-i386 tests run, the win32 ctest call, and the summary's NOT RUN and note lines
        refused = "no process namespace (unshare: unshare failed: Operation not permitted); " \
                  "scripts/run-reaped.py ended what the run left running"
        no_i386 = "the linux-i386 tests: no i386 code here (a stand-in)"
        zip_not_in = "the Windows zip under Wine: it runs in the full Windows tier only, and this run's is "
        no_wine = "none: Wine could not start a 32-bit program (boot-wine: ready with DISPLAY=:42 WINEPREFIX=%s " \
                  "WINEARCH=win32), so only the checks that need no Wine" % os.path.join(self.scratch, "prefix")
        smoke = "smoke: 32-bit code is emulated here and every Windows program start costs minutes, so the three " \
                "smoke starts and the checks that need no Wine"
        none = "none: Wine's programs are 32-bit x86 code, which cannot run here (no i386 code here (a stand-in)), " \
               "so only the checks that need no Wine"
        full = "full: 32-bit code runs natively here, so every win32 test"
        cases = [
            ("", "native", 0, full, True, "ctest --preset win32", []),
            ("", "emulated", 0, smoke, True, "ctest --preset win32 -L smoke|host", [zip_not_in + "smoke"]),
            ("", "emulated", 3, no_wine, True, "ctest --preset win32 -L host",
             ["the Windows zip under Wine: it runs in the full Windows tier only, and this run's is smoke"]),
            ("", "absent", 0, none, False, "ctest --preset win32 -L host", [no_i386, zip_not_in + "none"]),
            ("1", "native", 0, full, True, "ctest --preset win32", []),
            ("1", "native", 3, no_wine, True, "ctest --preset win32 -L host",
             ["the Windows zip under Wine: Wine could not start a 32-bit program here"]),
            ("1", "emulated", 0, smoke, True, "ctest --preset win32 -L smoke|host", [zip_not_in + "smoke"]),
            ("1", "absent", 0, none, False, "ctest --preset win32 -L host", [no_i386, zip_not_in + "none"]),
        ]
        for unshare_refused, mode, boot, tier, i386_tests, win32_call, not_run in cases:
            with self.subTest(unshare_refused=unshare_refused, mode=mode, boot=boot):
                result, calls = self.run_tests(mode=mode, boot=boot, unshare_refused=unshare_refused)
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                summary = self.summary(result)
                self.assertIn("windows tier: " + tier, summary)
                self.assertEqual([line for line in summary if line.startswith("linux-i386: ")],
                                 ["linux-i386: 2 passed, 0 failed, 1 skipped" if i386_tests else "linux-i386: no test ran"])
                self.assertEqual("ctest --preset linux-i386" in calls, i386_tests)
                self.assertEqual([call for call in calls if call.startswith("ctest --preset win32")], [win32_call])
                self.assertEqual([line for line in summary if line.startswith(("NOT RUN: ", "note: "))],
                                 ["NOT RUN: " + what for what in not_run] + (["note: " + refused] if unshare_refused else []))
                self.assertEqual("boot.sh %s" % mode in calls, mode != "absent")
                self.assertEqual("# NOT TESTED: THE WINDOWS MODULE. Wine could not start a 32-bit program" in result.stdout,
                                 boot == 3)
                self.assertRegex(summary[-1], r"^tests: \d+ passed, 0 failed, \d+ skipped$")

    def test_what_a_run_without_namespaces_leaves_is_ended(self):
        result, calls = self.run_tests(unshare_refused="1")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("setpriv --bounding-set=-sys_nice env TARNE_TEST_NAMESPACE=1 scripts/run-tests.sh --an-argument",
                      calls)
        self.assertIn("== no process namespace (unshare: unshare failed: Operation not permitted): "
                      "scripts/run-reaped.py ends what the run leaves running", result.stdout)
        self.assertFalse(alive(self.left_running()), "the process the run started in a session of its own lives on")

    def test_emulating_machine(self):
        result, calls = self.run_tests(mode="emulated", stale_no_wine=True, TARNE_I386="emulated")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(calls[2].startswith("unshare --user --map-root-user --mount --pid --fork --kill-child "
                                            "--mount-proc setpriv --bounding-set=-sys_nice "), calls[2])
        self.assertIn("== win32 smoke tier: 32-bit code is emulated here and every Windows program start costs "
                      "minutes, so the three smoke starts and the checks that need no Wine", result.stdout)
        self.assertIn("ctest --preset win32 -L smoke|host", calls)
        self.assertIn("cmake --build --preset win32 -j2 --target tarne_mark core_tests platform_tests", calls)
        self.assertNotIn("the Windows zip under Wine, unpacked", result.stdout)
        self.assertNotIn("NOT TESTED", result.stdout)

    def test_no_wine_under_emulation(self):
        result, calls = self.run_tests(mode="emulated", boot=3)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("boot-wine: set-up", result.stdout)  # the whole log
        self.assertIn("ctest --preset win32 -L host", calls)
        self.assertIn("# NOT TESTED: THE WINDOWS MODULE. Wine could not start a 32-bit program", result.stdout)
        self.assertRegex(result.stdout, r"\ntests: 8 passed, 0 failed, 4 skipped\n$")

    def test_no_wine_on_a_native_machine(self):
        result, _ = self.run_tests(boot=3)
        self.assertEqual(result.returncode, 1)
        self.assertIn("run-tests: Wine could not start a 32-bit program, although this machine runs 32-bit code "
                      "natively", result.stdout)
        self.assertIn("run-tests: failed: windows-tests (build/<name>.log)", result.stderr)
        self.assertNotIn("NOT TESTED", result.stdout)

    def test_a_wine_prefix_locked_by_a_process_left_running(self):
        # As a Wine service holds the lock whose fd it inherited: the shell that took it has ended. The run
        # names it at once, gives up after WINE_LOCK_SECONDS, and fails without starting the Wine set-up.
        holder = subprocess.run(["bash", "-c", 'exec 9>"$1"; flock 9; setsid sleep 600 </dev/null >/dev/null 2>&1 &'
                                 ' echo $!', "hold", os.path.join(self.scratch, "prefix.lock")],
                                capture_output=True, text=True, check=True)
        pid = int(holder.stdout)
        try:
            result, calls = self.run_tests(WINE_LOCK_SECONDS="1")
        finally:
            os.kill(pid, signal.SIGKILL)
        self.assertEqual(result.returncode, 1)
        waiting = "wine-lock: waiting up to 1 s for %s, held by PID %d (sleep)" % (os.path.join(self.scratch,
                                                                                              "prefix.lock"), pid)
        self.assertIn(waiting, result.stderr.splitlines())  # at once, while the builds run
        lines = result.stdout.splitlines()
        self.assert_in_order(lines, [waiting, "run-tests: another process held the Wine prefix's lock, so no "
                                              "Windows test ran"])
        self.assertTrue(any(line.startswith("wine-lock: %s still held after 1 s by PID %d (sleep). "
                                            % (os.path.join(self.scratch, "prefix.lock"), pid)) for line in lines))
        self.assertIn("run-tests: failed: windows-tests (build/<name>.log)", result.stderr)
        self.assertNotIn("boot.sh native", calls)
        self.assertNotIn("ctest --preset win32", " ".join(calls))

    def test_wine_set_up_failed(self):
        result, calls = self.run_tests(boot=5)
        self.assertEqual(result.returncode, 1)
        self.assertIn("run-tests: the Wine set-up failed with exit code 5", result.stdout)
        self.assertNotIn("ctest --preset win32", " ".join(calls))

    def test_a_build_fails(self):
        result, calls = self.run_tests(build_fails="asan")
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr, "run-tests: failed: build-asan (build/<name>.log)\n")
        self.assertNotIn("== tests of every build", result.stdout)
        self.assertNotIn("ctest --preset native", calls)

    def test_a_test_fails_and_one_skipped(self):
        result, _ = self.run_tests(tests_fail="linux-i386")
        self.assertEqual(result.returncode, 1)
        self.assertIn("run-tests: failed: ctest-linux-i386 (build/<name>.log)", result.stderr)
        summary = self.summary(result)
        self.assertIn("linux-i386: 1 passed, 1 failed, 1 skipped", summary)
        self.assertIn("FAILED: a_test Suite.Fails", summary)
        self.assertEqual(summary[-1], "tests: 7 passed, 1 failed, 4 skipped")
        self.assertNotIn("the Windows zip under Wine, unpacked", result.stdout)

    def test_no_display(self):
        result, calls = self.run_tests(no_display="1")
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr, "run-tests: Xvfb did not start a display\n")
        self.assertNotIn("boot.sh native", calls)
        self.assertNotIn("wineserver -k", calls)


if __name__ == "__main__":
    unittest.main()
