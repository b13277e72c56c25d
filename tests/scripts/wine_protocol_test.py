#!/usr/bin/env python3
"""scripts/wine/README.md, where the Wine scripts' exit codes are written
once, against the codes scripts/wine/session.sh names: every named code is
in the README's table with its value, and the table names no code that the
scripts do not."""

import os
import re
import unittest

WINE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "wine")


def named_codes(session_text):
    """{name: code} of the exit codes the session file names."""
    return {name: int(code) for name, code in re.findall(r"^(WINE_EXIT_\w+)=(\d+)\b", session_text, re.M)}


def documented_codes(readme_text):
    """{name: code} of the README's exit-code rows that give a name."""
    return {name: int(code) for code, name in re.findall(r"^\| (\d+) \| `(WINE_EXIT_\w+)` \|", readme_text, re.M)}


def disagreements(session_text, readme_text):
    named, documented = named_codes(session_text), documented_codes(readme_text)
    return sorted("%s: %s in session.sh, %s in README.md" % (name, named.get(name), documented.get(name))
                  for name in set(named) | set(documented) if named.get(name) != documented.get(name))


class WineProtocolTest(unittest.TestCase):
    def test_readme_gives_every_named_code(self):
        with open(os.path.join(WINE, "session.sh")) as session, open(os.path.join(WINE, "README.md")) as readme:
            session_text, readme_text = session.read(), readme.read()
        self.assertGreaterEqual(len(named_codes(session_text)), 3)
        self.assertEqual(disagreements(session_text, readme_text), [])

    def test_disagreements_are_found(self):
        session = "WINE_EXIT_A=3  # one\nWINE_EXIT_B=250\n"
        readme = "| 3 | `WINE_EXIT_A` | boot.sh |\n| 125 | `WINE_EXIT_C` | run.sh |\n| 251 | `WINE_EXIT_B` | x |\n"
        self.assertEqual(disagreements(session, readme), [
            "WINE_EXIT_B: 250 in session.sh, 251 in README.md",
            "WINE_EXIT_C: None in session.sh, 125 in README.md",
        ])


if __name__ == "__main__":
    unittest.main()
