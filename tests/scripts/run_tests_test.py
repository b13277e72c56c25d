#!/usr/bin/env python3
"""scripts/run-tests.sh, the test command, with stand-ins for everything it
drives (the other scripts, unshare, setpriv, cmake, ctest, Xvfb and
wineserver): it starts itself again in its namespaces without the right to
raise a priority, chooses the Windows tier by the machine, reads the Wine
set-up's exit code from its status file, fails naming what failed, repeats
what did not run and says how the run ended."""

import os
import re
import shutil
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
    "scripts/enable-i386.sh": TRACE + 'echo "$STUB_MODE"\n',
    "scripts/wine/boot.sh": TRACE + textwrap.dedent("""\
        if [ "$1" = --prefix ]; then echo "$STUB_PREFIX"; exit 0; fi
        echo "boot-wine: set-up"
        echo "boot-wine: ready with DISPLAY=$DISPLAY WINEPREFIX=$WINEPREFIX WINEARCH=$WINEARCH"
        exit "$STUB_BOOT"
        """),
    "scripts/run-fuzz.sh": TRACE + 'echo fuzzed\n',
    "bin/nproc": 'echo 2\n',
    "bin/unshare": TRACE + 'while [ "${1#-}" != "$1" ]; do shift; done\nexec "$@"\n',
    "bin/setpriv": TRACE + 'shift\nexec "$@"\n',
    "bin/cmake": TRACE + 'case " $* " in *" $STUB_BUILD_FAILS "*) exit 2 ;; esac\n',
    "bin/ctest": TRACE + textwrap.dedent("""\
        echo "ctest $* in namespace $TARNE_TEST_NAMESPACE"
        case " $* " in *" $STUB_TESTS_FAIL "*) echo "  3 - a_test (Skipped)"; exit 8 ;; esac
        """),
    "bin/Xvfb": TRACE + '[ -n "$STUB_NO_DISPLAY" ] && exit 1\necho 42 >&3\nexec sleep 60\n',
    "bin/wineserver": TRACE,
}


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
        for name in ("run-tests.sh", "wine/session.sh"):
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
        shutil.rmtree(self.scratch)

    def run_tests(self, mode="native", boot=0, build_fails="none", tests_fail="none", no_display="",
                  stale_no_wine=False, **environment):
        trace = os.path.join(self.scratch, "trace")
        if os.path.exists(trace):
            os.unlink(trace)
        shutil.rmtree(os.path.join(self.tree, "build"), ignore_errors=True)
        if stale_no_wine:  # an earlier run's
            os.mkdir(os.path.join(self.tree, "build"))
            open(os.path.join(self.tree, "build", "no-wine"), "w").close()
        env = {key: value for key, value in os.environ.items()
               if key not in ("TARNE_TEST_NAMESPACE", "TARNE_I386", "DISPLAY", "WINEPREFIX")}
        env.update(PATH=os.path.join(self.tree, "bin") + os.pathsep + os.environ["PATH"], TRACE=trace,
                   STUB_MODE=mode, STUB_BOOT=str(boot), STUB_BUILD_FAILS=build_fails,
                   STUB_TESTS_FAIL=tests_fail, STUB_NO_DISPLAY=no_display,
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

    def test_native_machine(self):
        result, calls = self.run_tests()
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(calls[:3], [
            "install-deps.sh ",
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
        ])
        # What did not run, repeated at the end.
        self.assertEqual(lines[-2:], ["a command: NOT RUN", "== all tests passed"])
        self.assertNotIn("boot-wine: set-up", lines)  # only the set-up's last line when it succeeded
        self.assertIn("cmake --build --preset win32 -j2", calls)
        self.assertIn("check_packages.py build/packages --under-wine", calls)
        self.assertEqual(calls[-1], "wineserver -k")  # the session ends with the run
        self.assertEqual(result.stderr, "")

    def test_emulating_machine(self):
        result, calls = self.run_tests(mode="emulated", stale_no_wine=True, TARNE_I386="emulated")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(calls[1].startswith("unshare --user --map-root-user --mount --pid --fork --kill-child "
                                            "--mount-proc setpriv --bounding-set=-sys_nice "), calls[1])
        self.assertIn("== win32 smoke tier: 32-bit code is emulated here and every Windows program start costs "
                      "minutes, so the three smoke starts and the checks that need no Wine", result.stdout)
        self.assertIn("ctest --preset win32 -L smoke|host", calls)
        self.assertIn("cmake --build --preset win32 -j2 --target tarne_mark core_tests platform_tests", calls)
        self.assertNotIn("the Windows zip under Wine", result.stdout)
        self.assertNotIn("NOT TESTED", result.stdout)
        self.assertIn("== all tests passed", result.stdout)

    def test_no_wine_under_emulation(self):
        result, calls = self.run_tests(mode="emulated", boot=3)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("boot-wine: set-up", result.stdout)  # the whole log
        self.assertIn("ctest --preset win32 -L host", calls)
        self.assertIn("# NOT TESTED: THE WINDOWS MODULE. Wine could not start a 32-bit program", result.stdout)
        self.assertRegex(result.stdout, r"== all tests that this machine can run passed \(at \d+ s\)\n$")

    def test_no_wine_on_a_native_machine(self):
        result, _ = self.run_tests(boot=3)
        self.assertEqual(result.returncode, 1)
        self.assertIn("run-tests: Wine could not start a 32-bit program, although this machine runs 32-bit code "
                      "natively", result.stdout)
        self.assertIn("run-tests: failed: windows-tests (build/<name>.log)", result.stderr)
        self.assertNotIn("NOT TESTED", result.stdout)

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
        self.assertIn("  3 - a_test (Skipped)", result.stdout)
        self.assertNotIn("all tests passed", result.stdout)

    def test_no_display(self):
        result, calls = self.run_tests(no_display="1")
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr, "run-tests: Xvfb did not start a display\n")
        self.assertNotIn("boot.sh native", calls)
        self.assertNotIn("wineserver -k", calls)


if __name__ == "__main__":
    unittest.main()
