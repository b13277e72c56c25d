"""The manual pages as man renders them: no warning, the sections a reader
looks for, and every option tarne_host's own help lists.

usage: manual_pages_test.py TARNE_HOST PAGES_FOLDER
"""
import os
import re
import subprocess
import sys
import unittest

TOOL = sys.argv[1] if len(sys.argv) > 1 else ""
PAGES = sys.argv[2] if len(sys.argv) > 2 else ""


def render(page):
    env = dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8")
    done = subprocess.run(["man", "--warnings", "-l", os.path.join(PAGES, page)],
                          env=env, capture_output=True, text=True)
    return done


def version():
    text = subprocess.run([TOOL, "--version"], capture_output=True, text=True, check=True).stdout
    return re.match(r"tarne_host (\S+) ", text).group(1)


def help_options(*command):
    text = subprocess.run([TOOL, *command, "--help"], capture_output=True, text=True, check=True).stdout
    return set(re.findall(r"(?<![\w-])(--[a-z][a-z-]*)", text))


class ManualPages(unittest.TestCase):
    def test_render_without_warnings(self):
        for page, sections in (("tarne_host.1.gz", ["NAME", "SYNOPSIS", "DESCRIPTION", "COMMANDS", "OPTIONS",
                                                     "EXIT STATUS", "ENVIRONMENT", "FILES", "EXAMPLES", "SEE ALSO"]),
                               ("tarne_mark.1.gz", ["NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "REPORT",
                                                     "EXIT STATUS", "SIGNALS", "EXAMPLES", "SEE ALSO"]),
                               ("tarne_latency.1.gz", ["NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "REPORT",
                                                        "EXIT STATUS", "SIGNALS", "EXAMPLES", "SEE ALSO"])):
            with self.subTest(page=page):
                done = render(page)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertEqual(done.stderr, "")
                for section in sections:
                    self.assertRegex(done.stdout, re.compile("^" + section + "$", re.M))
                # Nothing left unfilled by the build, and the version of the
                # program beside the page in the footer.
                self.assertNotIn("@", done.stdout)
                self.assertRegex(done.stdout.rstrip().split("\n")[-1], r"^tarne_mark " + re.escape(version()) + " ")

    def test_tarne_host_page_names_every_option_of_the_help(self):
        text = render("tarne_host.1.gz").stdout
        # The page's hyphens render as such; man may break a line after one.
        text = re.sub(r"-\n\s*", "-", text)
        commands = sorted(set(re.findall(r"(?m)^  ([a-z]+) ",
                                         subprocess.run([TOOL, "--help"], capture_output=True, text=True,
                                                        check=True).stdout.split("Subcommands:", 1)[1])))
        self.assertIn("run", commands)
        for command in [()] + [(c,) for c in commands]:
            for option in sorted(help_options(*command)):
                with self.subTest(command=command, option=option):
                    self.assertIn(option, text)
        for command in commands:
            self.assertRegex(text, re.compile(r"^   " + command + "$", re.M))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
