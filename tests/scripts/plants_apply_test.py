#!/usr/bin/env python3
"""scripts/plant-faults.sh --check: every plant applies to the tree as it is
and names catchers that exist; a plant whose text an edit has moved, one
that names no catcher and one whose catcher does not exist are named
(scripts/check-plant-catchers.py, for each kind of catcher)."""

import os
import shutil
import subprocess
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
CHECK_CATCHERS = os.path.join(ROOT, "scripts", "check-plant-catchers.py")
# A plant that applies to the tree, naming the catchers given.
PLANT = "plant \"a planted test's plant\" native host_tool/base/sha256.cpp '0x428a2f98' '0x428a2f99'"


class PlantsApply(unittest.TestCase):
    def test_every_plant_applies_to_the_tree(self):
        result = subprocess.run(["bash", os.path.join(ROOT, "scripts", "plant-faults.sh"), "--check"],
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertRegex(result.stdout, r"every one of the \d+ plants applies and names catchers that exist")

    def test_a_plant_whose_text_moved_is_named(self):
        copy = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, copy)
        for folder in ("scripts", "host_tool/base"):
            shutil.copytree(os.path.join(ROOT, folder), os.path.join(copy, folder), dirs_exist_ok=True)
        # The SHA-256 plant's constant, as an edit would leave it.
        sha = os.path.join(copy, "host_tool", "base", "sha256.cpp")
        with open(sha) as source:
            text = source.read()
        self.assertIn("0x428a2f98", text)
        with open(sha, "w") as source:
            source.write(text.replace("0x428a2f98", "0x428A2F98"))
        result = subprocess.run(["bash", os.path.join(copy, "scripts", "plant-faults.sh"), "--check"],
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertIn("DOES NOT APPLY: a SHA-256 round constant off by one", result.stdout)
        # Every file but host_tool/base/ is missing in the copy: those plants are named too.
        self.assertRegex(result.stdout, r"\d+ of \d+ plants no longer apply")


    def test_a_plant_without_its_catcher_fails_the_check(self):
        copy = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, copy)
        shutil.copytree(ROOT, copy, dirs_exist_ok=True, ignore=shutil.ignore_patterns("build*", ".git"))
        script = os.path.join(copy, "scripts", "plant-faults.sh")
        with open(script) as source:
            text = source.read()
        last = text.rindex('\nif [ "${1:-}" = --check ]; then')
        # sixth argument, the line --check prints for it
        cases = [
            ("'kernel_tests:Sets/RamWork.ThePassesAreNotCounted/*'",
             "NO SUCH CATCHER: a planted test's plant: kernel_tests:Sets/RamWork.ThePassesAreNotCounted/*: "
             "no TEST, TEST_F or TEST_P RamWork.ThePassesAreNotCounted under tests/"),
            ("", "NAMES NO CATCHER: a planted test's plant (its sixth argument names the tests that must catch it, "
                 "such as 'kernel_tests:Suite.Name' or 'ctest:NAME')"),
        ]
        for sixth, line in cases:
            with self.subTest(sixth=sixth):
                with open(script, "w") as source:
                    source.write(text[:last] + "\n" + PLANT + " " + sixth + text[last:])
                result = subprocess.run(["bash", script, "--check"], capture_output=True, text=True)
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertIn(line, result.stdout.splitlines())
                self.assertIn("a plant names no catcher, or one that does not exist", result.stdout)

    def test_each_kind_of_catcher_is_looked_up(self):
        # catchers, the problems the check prints for them
        cases = [
            ("kernel_tests:Sets/RamWork.AReadPhaseCountsThePassesThatRan/* host_tool_tests:Resume.* "
             "ctest:manual_pages machine_code:ramWriteSse2", []),
            ("kernel_tests:Sets/RamWork.ACountThatIsNotThere/*",
             ["kernel_tests:Sets/RamWork.ACountThatIsNotThere/*: no TEST, TEST_F or TEST_P "
              "RamWork.ACountThatIsNotThere under tests/"]),
            ("ctest:manual_page", ["ctest:manual_page: no add_test(NAME manual_page) in a CMakeLists.txt"]),
            ("machine_code:ramWriteMmx", ["machine_code:ramWriteMmx: the machine-code check has no timed loop ramWriteMmx"]),
            ("e2e_tests:CpuRun.*", ["e2e_tests:CpuRun.*: e2e_tests is not a test program plant-faults.sh runs, "
                                    "ctest or machine_code"]),
            # The sixth argument as it was before plants named their catchers: extra sweep tests.
            ("Outputs.*", ["Outputs.*: not PROGRAM:PATTERN, ctest:NAME or machine_code:NAME"]),
            ("host_tool_tests:Outputs", ["host_tool_tests:Outputs: a GoogleTest pattern is SUITE.NAME"]),
        ]
        for catchers, problems in cases:
            with self.subTest(catchers=catchers):
                result = subprocess.run(["python3", CHECK_CATCHERS, ROOT], input="a plant\t%s\n" % catchers,
                                        capture_output=True, text=True)
                self.assertEqual(result.stdout.splitlines(), ["NO SUCH CATCHER: a plant: " + p for p in problems])
                self.assertEqual(result.returncode, 1 if problems else 0, result.stderr)


if __name__ == "__main__":
    unittest.main()
