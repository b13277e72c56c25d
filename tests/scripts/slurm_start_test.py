#!/usr/bin/env python3
"""tests/deploy/slurm_test.sh where slurmd does not start, with stand-ins
for munge and Slurm's daemons: slurmd's own "No filesystem mounted on
/sys/fs/cgroup" (a container without a cgroup file system) makes the test
say NOT RUN with that reason and pass; any other reason fails it; either way
no stand-in daemon is left running. A refused mount namespace (a container
without CAP_SYS_ADMIN, where no slurmd can have a namespace of its own)
makes it say NOT RUN with unshare's words before any daemon starts."""

import os
import shutil
import subprocess
import tempfile
import textwrap
import unittest

SLURM_TEST = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "deploy", "slurm_test.sh")

# Each records its process id, so that the test can see it ended.
STAND_INS = {
    "mungekey": "exit 0\n",
    "munged": textwrap.dedent("""\
        echo $$ >> "$STUB_PIDS"
        for argument; do case $argument in --socket=*) socket=${argument#--socket=} ;; esac; done
        exec python3 -c 'import socket, sys, time
        s = socket.socket(socket.AF_UNIX); s.bind(sys.argv[1]); s.listen(); time.sleep(600)' "$socket"
        """),
    "slurmctld": 'echo $$ >> "$STUB_PIDS"\nexec sleep 600\n',
    "slurmd": 'echo "slurmd: error: $STUB_SLURMD_ERROR"\nexit 1\n',
    "sinfo": "exit 0\n",
}


def alive(pid):
    try:
        with open("/proc/%d/stat" % pid) as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
    except FileNotFoundError:
        return False


class SlurmStartTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp()
        self.bin = os.path.join(self.scratch, "bin")
        os.mkdir(self.bin)
        for name, text in STAND_INS.items():
            path = os.path.join(self.bin, name)
            with open(path, "w") as stand_in:
                stand_in.write("#!/usr/bin/env bash\n" + text)
            os.chmod(path, 0o755)
        self.pids = os.path.join(self.scratch, "pids")

    def tearDown(self):
        shutil.rmtree(self.scratch)

    def test_slurmd_that_does_not_start(self):
        refused = subprocess.run(["unshare", "--mount", "true"], capture_output=True, text=True)
        if refused.returncode != 0:
            # There the Slurm test stops before any slurmd, as the next case shows.
            self.skipTest("no mount namespace may be made here, so no slurmd is reached: " + refused.stderr.strip())
        # slurmd's error -> exit code, the NOT RUN line on standard output or the failure on standard error
        cases = [
            ("No filesystem mounted on /sys/fs/cgroup", 0,
             "slurm_test: NOT RUN: slurmd could not start here: slurmd: error: No filesystem mounted on /sys/fs/cgroup",
             None),
            ("Unable to bind listen port", 1, None, "slurm_test: the two nodes did not come up"),
        ]
        for error, exit_code, out, err in cases:
            with self.subTest(error=error):
                if os.path.exists(self.pids):
                    os.unlink(self.pids)
                env = dict(os.environ, PATH=self.bin + os.pathsep + os.environ["PATH"], STUB_PIDS=self.pids,
                           STUB_SLURMD_ERROR=error)
                result = subprocess.run(["bash", SLURM_TEST, "/bin/true"], env=env, capture_output=True, text=True)
                self.assertEqual(result.returncode, exit_code, result.stdout + result.stderr)
                if out:
                    self.assertIn(out, result.stdout.splitlines())
                    self.assertNotIn("did not come up", result.stderr)
                else:
                    self.assertNotIn("NOT RUN", result.stdout)
                    self.assertIn(err, result.stderr)
                with open(self.pids) as pids:
                    daemons = [int(pid) for pid in pids.read().split()]
                self.assertEqual(len(daemons), 2)
                self.assertEqual([pid for pid in daemons if alive(pid)], [])

    def test_mount_namespace_refused(self):
        refusal = "unshare: unshare failed: Operation not permitted"
        path = os.path.join(self.bin, "unshare")
        with open(path, "w") as stand_in:
            stand_in.write("#!/usr/bin/env bash\necho '%s' >&2\nexit 1\n" % refusal)
        os.chmod(path, 0o755)
        env = dict(os.environ, PATH=self.bin + os.pathsep + os.environ["PATH"], STUB_PIDS=self.pids,
                   STUB_SLURMD_ERROR="not reached")
        result = subprocess.run(["bash", SLURM_TEST, "/bin/true"], env=env, capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(result.stdout.splitlines(),
                         ["slurm_test: NOT RUN: a mount namespace for each slurmd is refused here: " + refusal])
        self.assertFalse(os.path.exists(self.pids), "a daemon started although the test could not run")


if __name__ == "__main__":
    unittest.main(verbosity=2)  # a skip shows its reason in the closing summary
