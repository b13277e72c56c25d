#!/usr/bin/env python3
"""The emulated path for real on a machine that runs 32-bit code natively:
in a user and mount namespace of its own, as the test command enters with
TARNE_I386=emulated, scripts/enable-i386.sh mounts a private binfmt_misc
whose qemu-i386 entry precedes the kernel's own ELF loader; it says
"emulated", the Windows tier chosen from that is the smoke tier, and an i386
program then runs under qemu-i386 (the processor it sees is QEMU's), while
outside the namespace the same program still runs natively."""

import os
import shutil
import subprocess
import tempfile
import unittest

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")

# Prints the processor's brand string, which qemu-i386 gives as its own.
BRAND = r"""
#include <cpuid.h>
#include <stdio.h>
#include <string.h>
int main(void) {
    unsigned words[12];
    char brand[49];
    for (unsigned i = 0; i < 3; ++i)
        __get_cpuid(0x80000002 + i, &words[4 * i], &words[4 * i + 1], &words[4 * i + 2], &words[4 * i + 3]);
    memcpy(brand, words, 48);
    brand[48] = 0;
    puts(brand);
    return 0;
}
"""

# In the namespace: the mode, the tier chosen from it, and the program's processor.
IN_NAMESPACE = """
. scripts/test-stages/common.sh
. scripts/test-stages/tier.sh
i386_mode=$(TARNE_I386=emulated scripts/enable-i386.sh)
choose_windows_tier
echo "$i386_mode $tier_name"
"$1"
"""


class EmulatedI386Test(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp()
        self.program = os.path.join(self.scratch, "brand")
        with open(self.program + ".c", "w") as source:
            source.write(BRAND)
        subprocess.run(["gcc", "-m32", "-o", self.program, self.program + ".c"], check=True)

    def tearDown(self):
        shutil.rmtree(self.scratch)

    def test_the_emulated_path_runs_i386_code_under_qemu(self):
        refused = subprocess.run(["unshare", "--user", "--map-root-user", "--mount", "true"],
                                 capture_output=True, text=True)
        if refused.returncode != 0:
            self.skipTest("no user namespace may be made here: " + refused.stderr.strip())
        native = subprocess.run([self.program], capture_output=True, text=True, check=True).stdout.strip()
        self.assertNotIn("QEMU", native)
        result = subprocess.run(["unshare", "--user", "--map-root-user", "--mount", "bash", "-c", IN_NAMESPACE,
                                 "in-namespace", self.program], cwd=SOURCE, capture_output=True, text=True,
                                timeout=120, env={key: value for key, value in os.environ.items()
                                                  if key != "TARNE_I386"})
        self.assertEqual(result.returncode, 0, result.stderr)
        lines = result.stdout.splitlines()
        self.assertEqual(lines[0], "emulated smoke")
        self.assertRegex(lines[1], r"^QEMU ")
        self.assertEqual(len(lines), 2, lines)
        # The machine is left as it was.
        self.assertEqual(subprocess.run([self.program], capture_output=True, text=True).stdout.strip(), native)


if __name__ == "__main__":
    # Verbose, so that the closing summary names a skip's reason.
    unittest.main(verbosity=2)
