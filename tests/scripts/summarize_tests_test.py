#!/usr/bin/env python3
"""scripts/summarize-tests.py, the test command's closing summary, on build
folders made of recorded outputs (fixtures/summary/: GoogleTest's cases
passed, skipped with their reasons (also where ctest's skip expression
matched), failed and crashed; Python unittest's
verbose and quiet endings; a Windows program started again after an
emulator crash): the cases each build counted, the skips by reason, the
failures by name, the retries, the fuzz targets' executions, what did not
run, and the sum in the last line."""

import os
import shutil
import subprocess
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SUMMARIZE = os.path.join(HERE, "..", "..", "scripts", "summarize-tests.py")
FIXTURES = os.path.join(HERE, "fixtures", "summary")


def fixture(name):
    with open(os.path.join(FIXTURES, name)) as file:
        return file.read()


def ctest_log(tests):
    """A LastTest.log as ctest writes it, of (test name, program output, ctest's verdict)."""
    blocks = ["Start testing: Jan 03 14:43 UTC", "-" * 58]
    for number, (name, output, verdict) in enumerate(tests, 1):
        blocks += ["%d/%d Testing: %s" % (number, len(tests), name), "%d/%d Test: %s" % (number, len(tests), name),
                   'Command: "/build/%s"' % name, "Output:", "-" * 58, output.rstrip("\n"), "<end of output>",
                   "Test time =   0.10 sec", "-" * 58, verdict, '"%s" end time: Jan 03 14:44 UTC' % name, "-" * 58, ""]
    return "\n".join(blocks) + "\n"


class SummarizeTestsTest(unittest.TestCase):
    def setUp(self):
        self.build = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.build)

    def write(self, path, text):
        path = os.path.join(self.build, path)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", newline="") as file:
            file.write(text)

    def summarize(self):
        result = subprocess.run([SUMMARIZE, self.build], capture_output=True, text=True)
        self.assertEqual(result.stderr, "")
        return result.returncode, result.stdout.splitlines()

    def test_cases_of_each_build(self):
        # the tests of one build's LastTest.log -> its line, and the lines naming its failures and retries
        passed = ("kernel_tests", fixture("passed-and-skipped.txt"), "Test Passed.")
        cases = [
            ([passed], "native: 2 passed, 0 failed, 1 skipped", [], []),
            ([("host_tool_tests", fixture("failed.txt"), "Test Failed.")], "native: 0 passed, 1 failed, 1 skipped",
             ["FAILED: host_tool_tests Copies.OverlapIsTheShareOfTheLongestCopysTime"], []),
            ([passed, ("unit_tests", fixture("crashed.txt"), "Test Failed.")], "native: 3 passed, 1 failed, 1 skipped",
             ["FAILED: unit_tests RamKernel.ACallWithoutAWritePhaseOnlyReads (crashed: its output ends in the case)"],
             []),
            # Every case passed, and yet the program failed (a leak reported at exit): ctest's verdict counts.
            ([("platform_tests", fixture("passed-and-skipped.txt"), "Test Failed.")],
             "native: 2 passed, 1 failed, 1 skipped", ["FAILED: platform_tests (ctest: Failed)"], []),
            ([("manual_pages", "", "Test Passed."), ("terminal", "expect: timed out", "Test Failed.")],
             "native: 1 passed, 1 failed, 0 skipped", ["FAILED: terminal (ctest: Failed)"], []),
            ([("wine_run_script", fixture("unittest-quiet-failed.txt"), "Test Failed.")],
             "native: 3 passed, 1 failed, 1 skipped",
             ["FAILED: wine_run_script __main__.WineRunTest.test_endings (plan=['qemu', 'ok'])"], []),
            ([("check", fixture("unittest-verbose.txt"), "Test Passed.")], "native: 2 passed, 0 failed, 1 skipped",
             [], []),
            # Every case skipped, which the test's skip expression makes ctest's "Pass Reason" (a test's
            # guard that found too little of the processor for its busy loops).
            ([("host_tool_noise_guard", fixture("skipped-by-regex.txt"),
               "Test Pass Reason:\nSkip regular expression found in output. Regex=[\\[  SKIPPED \\]]")],
             "native: 0 passed, 0 failed, 1 skipped", [], []),
            # Only the last start counts; the first is named.
            ([("core_tests", fixture("retried.txt").replace("\n", "\r\n"), "Test Passed.")],
             "native: 1 passed, 0 failed, 0 skipped", [],
             ["retried: core_tests: wine-run: emulator crash, try 1 of 2: the emulator crashed (exit code 139) "
              "running /build/win32/core_tests.exe"]),
        ]
        for tests, build_line, failures, retries in cases:
            with self.subTest(tests=[name for name, _, _ in tests]):
                self.write("native/Testing/Temporary/LastTest.log", ctest_log(tests))
                status, lines = self.summarize()
                self.assertEqual(status, 1 if failures else 0)
                self.assertEqual(lines[0], build_line)
                self.assertEqual([line for line in lines if line.startswith("FAILED: ")], failures)
                self.assertEqual([line for line in lines if line.startswith("retried: ")],
                                 retries or ["retried: no program"])
                counts = build_line.split(": ", 1)[1]
                self.assertEqual(lines[-1], "tests: " + counts)

    def test_a_whole_run(self):
        self.write("native/Testing/Temporary/LastTest.log",
                   ctest_log([("kernel_tests", fixture("passed-and-skipped.txt"), "Test Passed.")]))
        self.write("asan/Testing/Temporary/LastTest.log",
                   ctest_log([("host_tool_tests", fixture("failed.txt"), "Test Failed.")]))
        self.write("win32/Testing/Temporary/LastTest.log",
                   ctest_log([("core_tests", fixture("passed-and-skipped.txt").replace("\n", "\r\n"), "Test Passed.")]))
        self.write("documented-packages.log", "== documented: the packages\n" + fixture("unittest-verbose.txt"))
        self.write("documented-others.log", "== documented: the fleet through Slurm\n"
                   "slurm_test: NOT RUN: slurmd: error: No filesystem mounted on /sys/fs/cgroup\n")
        self.write("fuzz/command_line.log", "#1000000\tDONE   cov: 347\nstat::number_of_executed_units: 1000000\n")
        self.write("fuzz/report.log", "#2048\tpulse  cov: 500\n")
        self.write("run-record", "note: no process namespace (unshare failed)\n"
                   "windows-tier: smoke: 32-bit code is emulated here\n"
                   "not-run: the Windows zip under Wine: it runs in the full Windows tier only\n")
        status, lines = self.summarize()
        self.assertEqual(status, 1)
        self.assertEqual(lines, [
            "native: 2 passed, 0 failed, 1 skipped",
            "asan: 0 passed, 1 failed, 1 skipped",
            "linux-i386: no test ran",
            "win32: 2 passed, 0 failed, 1 skipped",
            "the packages' checks: 2 passed, 0 failed, 1 skipped",
            "windows tier: smoke: 32-bit code is emulated here",
            "skipped 2: 3DNow is not available on this processor (native 1, win32 1)",
            "  kernel_tests Sets/CpuKernel.ACapturingCallWritesEveryOutputAndNoLine/3DNow",
            "  core_tests Sets/CpuKernel.ACapturingCallWritesEveryOutputAndNoLine/3DNow",
            "skipped 1: one core: two copies cannot have one each (asan 1)",
            "  host_tool_tests Copies.TwoCopiesRunOnCoresOfTheirOwn",
            "skipped 1: needs Wine: the test command runs it in the full Windows tier (packages 1)",
            "  check_packages.py __main__.WindowsZipUnderWine."
            "test_unpacked_into_a_path_with_a_space_the_host_finds_its_module",
            "FAILED: host_tool_tests Copies.OverlapIsTheShareOfTheLongestCopysTime",
            "retried: no program",
            "fuzz: command_line 1000000 executions, report: no count (it did not end)",
            "NOT RUN: the Windows zip under Wine: it runs in the full Windows tier only",
            "slurm_test: NOT RUN: slurmd: error: No filesystem mounted on /sys/fs/cgroup",
            "note: no process namespace (unshare failed)",
            "tests: 6 passed, 1 failed, 4 skipped",
        ])

    def test_a_failed_command_beside_the_tests_is_a_failure(self):
        # README's commands failed without a failed case: the run failed, and
        # the last lines say so; a build whose case failed is not named twice.
        self.write("native/Testing/Temporary/LastTest.log",
                   ctest_log([("kernel_tests", fixture("passed-and-skipped.txt"), "Test Passed.")]))
        self.write("asan/Testing/Temporary/LastTest.log",
                   ctest_log([("host_tool_tests", fixture("failed.txt"), "Test Failed.")]))
        self.write("run-record", "failed: documented-packages\nfailed: ctest-asan\n")
        status, lines = self.summarize()
        self.assertEqual(status, 1)
        self.assertEqual([line for line in lines if line.startswith("FAILED: ")], [
            "FAILED: host_tool_tests Copies.OverlapIsTheShareOfTheLongestCopysTime",
            "FAILED: documented-packages: its commands failed (build/documented-packages.log)",
        ])
        self.assertEqual(lines[-1], "tests: 2 passed, 2 failed, 2 skipped")

    def test_many_skips_of_one_reason_are_counted_not_listed(self):
        self.write("native/Testing/Temporary/LastTest.log", ctest_log(
            [("kernel_tests_%d" % number, fixture("passed-and-skipped.txt"), "Test Passed.") for number in range(5)]))
        _, lines = self.summarize()
        self.assertIn("skipped 5: 3DNow is not available on this processor (native 5)", lines)
        self.assertFalse([line for line in lines if line.startswith("  ")], lines)
        self.assertEqual(lines[-1], "tests: 10 passed, 0 failed, 5 skipped")


if __name__ == "__main__":
    unittest.main()
