#!/usr/bin/env python3
"""scripts/check-includes.py on the real tree (it must pass) and on small
trees that break the rooms' rule in each way it refuses."""

import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
CHECK = os.path.join(ROOT, "scripts", "check-includes.py")

RULE = textwrap.dedent("""\
    | room | what it holds | may include |
    |---|---|---|
    | `common/` | shared | `driver/` |
    | `driver/` | steps | `common/` |
    | `host/` | the host library | `common/contract_*.h` |
    | `host_tool/model/` | cases | `common/contract_*.h` |
    | `host_tool/cli/` | options | `host_tool/model/`, `host/` |
    """)


def run_check(root):
    return subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)


class CheckIncludes(unittest.TestCase):
    def test_the_tree_follows_its_rule(self):
        result = run_check(ROOT)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def tree(self, files):
        root = tempfile.mkdtemp()
        self.addCleanup(subprocess.run, ["rm", "-rf", root])
        files = dict(files)
        files["docs/architecture.md"] = RULE
        for path, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as out:
                out.write(text)
        return root

    def test_each_breach_is_named_with_its_file_and_line(self):
        cases = [
            # (file, its text, the breach printed or None when allowed)
            ("host_tool/cli/main.cpp", '#include "host_tool/model/cases.h"\n#include "host/report_lines.h"\n', None),
            ("host_tool/model/cases.h", '#include "host_tool/model/other.h"\n#include "common/contract_words.h"\n', None),
            ("host_tool/cli/main.cpp", '#include "commit_id.h"\n', None),
            ("host_tool/model/cases.h", '#include <vector>\n#include "host_tool/cli/options.h"\n',
             "host_tool/model/cases.h:2: host_tool/model/ may not include host_tool/cli/options.h"),
            ("host/report.h", '#include "common/bench_state.h"\n',
             "host/report.h:1: host/ may not include common/bench_state.h"),
            ("common/state.h", '#include "host/report.h"\n', "common/state.h:1: common/ may not include host/report.h"),
            ("host_tool/cli/main.cpp", '#include "options.h"\n', 'host_tool/cli/main.cpp:1: "options.h" names no room'),
            ("host_tool/cli/main.cpp", "#ifdef _WIN32\n#endif\n",
             "host_tool/cli/main.cpp:1: a platform test outside a file named for its platform"),
            ("host_tool/cli/stop_win32.cpp", "#ifdef _WIN32\n#endif\n", None),
            ("driver/step.cpp", "#if defined(_WIN32)\n#endif\n", None),
        ]
        for path, text, breach in cases:
            with self.subTest(path=path, text=text):
                result = run_check(self.tree({path: text}))
                if breach is None:
                    self.assertEqual(result.returncode, 0, result.stdout)
                else:
                    self.assertEqual(result.returncode, 1, result.stdout)
                    self.assertIn(breach, result.stdout)

    def test_a_missing_rule_is_an_error(self):
        root = self.tree({})
        with open(os.path.join(root, "docs/architecture.md"), "w") as out:
            out.write("no table here\n")
        result = run_check(root)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("no rooms table", result.stderr)


if __name__ == "__main__":
    unittest.main()
