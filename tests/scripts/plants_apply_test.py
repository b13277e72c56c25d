#!/usr/bin/env python3
"""scripts/plant-faults.sh --check: every plant applies to the tree as it is,
and a plant whose text an edit has moved is named."""

import os
import shutil
import subprocess
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


class PlantsApply(unittest.TestCase):
    def test_every_plant_applies_to_the_tree(self):
        result = subprocess.run(["bash", os.path.join(ROOT, "scripts", "plant-faults.sh"), "--check"],
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertRegex(result.stdout, r"every one of the \d+ plants applies")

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


if __name__ == "__main__":
    unittest.main()
