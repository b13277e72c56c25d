"""tarne_host's bash completion, driven as bash drives it: COMP_WORDS and
COMP_CWORD set, the function called, COMPREPLY read. The options and values
offered are held against tarne_host's own help.

usage: completion_test.py COMPLETION_FILE TARNE_HOST
"""
import os
import re
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else ""
TOOL = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else ""


def complete(*words, folder=None):
    """What the completion offers for the command line words; the last word is
    the one being typed."""
    quoted = " ".join("'" + w.replace("'", "'\\''") + "'" for w in words)
    program = (f"source '{SCRIPT}' || exit 3\n"
               f"COMP_WORDS=({quoted}); COMP_CWORD={len(words) - 1}\n"
               "_tarne_host\n"
               'printf "%s\\n" "${COMPREPLY[@]}"\n')
    done = subprocess.run(["bash", "--norc", "--noprofile", "-c", program], capture_output=True, text=True,
                          cwd=folder, check=True)
    return set(line for line in done.stdout.split("\n") if line)


def help_text(*command):
    return subprocess.run([TOOL, *command, "--help"], capture_output=True, text=True, check=True).stdout


def long_options(*command):
    return set(re.findall(r"(?<![\w-])(--[a-z][a-z-]*)", help_text(*command)))


def subcommands():
    text = help_text()
    return set(re.findall(r"(?m)^  ([a-z]+) ", text.split("Subcommands:", 1)[1]))


def choices(option):
    """The values `run --help` lists for an option, as {a,b,c}."""
    found = re.search(re.escape(option) + r" TEXT:\{([^}]*)\}", help_text("run"))
    return set(found.group(1).split(","))


class Completion(unittest.TestCase):
    def test_subcommands_and_options_are_those_of_the_help(self):
        self.assertEqual(complete("tarne_host", ""), subcommands() | long_options())
        self.assertEqual(complete("tarne_host", "c"), {"compare", "check"})
        for command in sorted(subcommands()):
            with self.subTest(command=command):
                self.assertEqual(complete("tarne_host", command, "--"), long_options(command))
        # Options of run after values already given.
        self.assertEqual(complete("tarne_host", "run", "-t", "ram", "--se"), {"--sets", "--seconds"})

    def test_values_of_tests_and_sets_also_after_a_comma(self):
        table = [
            (("run", "-t", ""), choices("--tests")),
            (("run", "--tests", "ca"), {"cache"}),
            (("run", "-s", ""), choices("--sets")),
            (("run", "-s", "sse,"), {"sse," + s for s in choices("--sets")}),
            (("run", "-s", "sse,sse"), {"sse,sse", "sse,sse2"}),
            (("run", "-k", "1"), {"1M", "16M", "1G"}),
            (("run", "-T", ""), set()),
            (("compare", "--threshold", ""), set()),
            (("compare", "--alpha", ""), set()),
        ]
        for words, expected in table:
            with self.subTest(words=words):
                self.assertEqual(complete("tarne_host", *words), expected)

    def test_file_names_where_a_file_is_asked_for(self):
        with tempfile.TemporaryDirectory() as folder:
            for name in ("old.json", "new.json", "notes.txt"):
                open(os.path.join(folder, name), "w").close()
            os.mkdir(os.path.join(folder, "reports"))
            table = [
                (("compare", ""), {"old.json", "new.json", "reports"}),  # result files and folders
                (("plot", "o"), {"old.json"}),
                (("plot", "-o", "n"), {"new.json", "notes.txt"}),       # any file name
                (("run", "--json", "no"), {"notes.txt"}),
                (("compare", "--json", "no"), {"notes.txt"}),
                (("run", "--keep-reports", ""), {"reports"}),           # folders only
            ]
            for words, expected in table:
                with self.subTest(words=words):
                    self.assertEqual(complete("tarne_host", *words, folder=folder), expected)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
