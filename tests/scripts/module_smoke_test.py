#!/usr/bin/env python3
"""tests/smoke/module_smoke.py, the Windows module's smoke run, with a
stand-in for the emulator: a module that refuses to start up (exit code 0,
no report) is started once more and a second refusal fails; any other ending
is the module's own and the module is not started again."""

import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

MODULE_SMOKE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "smoke", "module_smoke.py")

# The stand-in emulator takes the next step of the plan: refuse (exit code 0,
# no report), fail (exit code 3) or garbage (a report of one LF-ended line).
STAND_IN_EMULATOR = textwrap.dedent("""\
    #!/usr/bin/env python3
    import os, sys
    plan_path = os.environ["STAND_IN_PLAN"]
    with open(plan_path) as plan:
        steps = plan.read().split()
    with open(plan_path, "w") as plan:
        plan.write(" ".join(steps[1:]))
    with open(plan_path + ".calls", "a") as calls:
        calls.write(" ".join(sys.argv[2:]) + "\\n")
    sys.stderr.write("0024:err:seh:segv_handler Got unexpected trap -1\\n0024:err:win:stand-in error\\n")
    step = steps[0]
    if step == "refuse":
        sys.exit(0)
    if step == "fail":
        sys.exit(3)
    if step == "garbage":
        open("SMOKE.TXT", "w").write("not a report\\n")
        sys.exit(0)
    sys.exit("stand-in emulator: unknown step " + step)
    """)


class ModuleSmokeTest(unittest.TestCase):
    def test_endings(self):
        # plan, exit code, starts of the module, words its output must hold
        cases = [
            (["refuse", "refuse"], 1, 2, ["refused to start up (exit code 0, no report)", "err:win:stand-in error",
                                          "starting the module once more", "refused to start up twice"]),
            (["refuse", "garbage"], 1, 2, ["starting the module once more", "every line must end in CR LF"]),
            (["refuse", "fail"], 1, 2, ["exit code 3"]),
            (["fail"], 1, 1, ["exit code 3", "err:win:stand-in error"]),
            (["garbage"], 1, 1, ["every line must end in CR LF"]),
        ]
        with tempfile.TemporaryDirectory() as scratch:
            emulator = os.path.join(scratch, "emulator")
            with open(emulator, "w") as script:
                script.write(STAND_IN_EMULATOR)
            os.chmod(emulator, 0o755)
            plan = os.path.join(scratch, "plan")
            for steps, exit_code, starts, words in cases:
                with self.subTest(plan=steps):
                    with open(plan, "w") as plan_file:
                        plan_file.write(" ".join(steps))
                    if os.path.exists(plan + ".calls"):
                        os.unlink(plan + ".calls")
                    result = subprocess.run(
                        [sys.executable, MODULE_SMOKE, "--emulator", emulator, "--marker", "WORD", "module.exe"],
                        env=dict(os.environ, STAND_IN_PLAN=plan), capture_output=True, text=True, timeout=60)
                    output = result.stdout + result.stderr
                    self.assertEqual(result.returncode, exit_code, output)
                    with open(plan + ".calls") as calls:
                        self.assertEqual(calls.read().splitlines(),
                                         ["WORD RAM SSE2 K 64 T 2 F smoke.txt"] * starts)
                    for word in words:
                        self.assertIn(word, output)
                    # qemu's noise is left out of the errors shown.
                    self.assertNotIn("Got unexpected trap", output)


if __name__ == "__main__":
    unittest.main()
