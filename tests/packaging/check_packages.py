"""The packages scripts/package.sh made, as a person meets them: the Debian
package's control fields and files, its programs run from the unpacked tree
(tarne_host finding the installed module, tarne_latency writing its report),
lintian, the manual pages it carries; the tarball's listing, the same files
as the Debian package's, and its programs run where it is unpacked; the
zip's listing and text files. With --under-wine, only this: the zip unpacked
into a folder whose path has a space, a one-case sweep of its tarne_host.exe
and a one-step run of its tarne_latency.exe under Wine.

usage: check_packages.py PACKAGES_FOLDER [--under-wine]
"""
import json
import os
import re
import subprocess
import sys
import tarfile
import tempfile
import unittest
import zipfile

SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
FOLDER = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else ""
UNDER_WINE = "--under-wine" in sys.argv[2:]


def project_version():
    text = open(os.path.join(SOURCE, "CMakeLists.txt")).read()
    return re.search(r"project\(tarne_mark VERSION ([0-9.]+)", text).group(1)


VERSION = project_version()
DEB = os.path.join(FOLDER, f"tarne-mark_{VERSION}_amd64.deb")
TARBALL_TOP = f"tarne-mark-{VERSION}-linux-x86_64"
TARBALL = os.path.join(FOLDER, TARBALL_TOP + ".tar.gz")
ZIP = os.path.join(FOLDER, f"tarne_mark-{VERSION}-win32.zip")
ONE_CASE = ["run", "-t", "cpu", "-s", "sse", "-T", "1", "-r", "1", "--json", "r.json"]
# The marker word of the release builds the packages come from.
MARKER = re.search(r'set\(TARNE_MARKER_WORD "([^"]+)"', open(os.path.join(SOURCE, "CMakeLists.txt")).read()).group(1)
# One step over 16 KB, into lat.txt (LAT.TXT on Windows, which upper-cases
# the line as the module does).
ONE_STEP = [MARKER, "K", "16", "F", "lat.txt"]


def run(command, **options):
    return subprocess.run(command, capture_output=True, text=True, **options)


def read_json(path):
    with open(path) as file:
        return json.load(file)


def check_one_case_sweep(test, done, folder, module):
    """A sweep of ONE_CASE ran in folder with the module whose path ends so,
    and succeeded."""
    test.assertEqual(done.returncode, 0, done.stdout + done.stderr)
    results = read_json(os.path.join(folder, "r.json"))
    test.assertTrue(results["module"]["path"].lower().endswith(module.lower()), results["module"]["path"])
    test.assertEqual(results["tarneHost"]["version"], VERSION)
    [case] = results["cases"]
    test.assertEqual((case["test"], case["set"]), ("CPU", "SSE"))
    [one] = case["runs"]
    test.assertEqual(one["outcome"], "ok", one)
    test.assertGreater(one["final"], 0)
    test.assertRegex(done.stdout, r"(?m)^CPU SSE +MFLOP/s +1/1 .* ok$")


def check_one_step_latency(test, done, folder, line_end):
    """tarne_latency ran ONE_STEP in folder, ended with 0 and wrote its
    report: the title, the size asked for, one step and the final line, each
    line ending in line_end."""
    test.assertEqual(done.returncode, 0, done.stdout + done.stderr)
    [name] = [n for n in os.listdir(folder) if n.lower() == "lat.txt"]
    with open(os.path.join(folder, name), "rb") as file:
        data = file.read().decode("ascii")
    test.assertTrue(data.endswith(line_end), repr(data[-20:]))
    lines = data[:-len(line_end)].split(line_end)
    test.assertNotIn("\n" if line_end == "\r\n" else "\r", "".join(lines))
    test.assertRegex(lines[0], r"^VANTORIX TARNE_LATENCY1 v1\.0 \(x86-(32|64)\)$")
    test.assertIn("Size=16", lines)
    test.assertIn("Lines=256", lines)
    test.assertEqual(len([line for line in lines if line.startswith("NS=")]), 1, lines)
    test.assertNotIn("ERR=1", lines)
    test.assertRegex(lines[-1], r"^AVNS=[0-9]+\.[0-9][0-9]$")


@unittest.skipIf(UNDER_WINE, "the Windows part only")
class DebianPackage(unittest.TestCase):
    FILES = [
        "./usr/", "./usr/bin/", "./usr/bin/tarne_host", "./usr/bin/tarne_latency",
        "./usr/bin/tarne_mark",
        "./usr/share/", "./usr/share/bash-completion/", "./usr/share/bash-completion/completions/",
        "./usr/share/bash-completion/completions/tarne_host",
        "./usr/share/doc/", "./usr/share/doc/tarne-mark/", "./usr/share/doc/tarne-mark/README.md",
        "./usr/share/doc/tarne-mark/changelog.gz", "./usr/share/doc/tarne-mark/copyright",
        "./usr/share/man/", "./usr/share/man/man1/", "./usr/share/man/man1/tarne_host.1.gz",
        "./usr/share/man/man1/tarne_latency.1.gz", "./usr/share/man/man1/tarne_mark.1.gz",
        "./usr/share/tarne-mark/", "./usr/share/tarne-mark/schemas/",
        "./usr/share/tarne-mark/schemas/check.schema.json",
        "./usr/share/tarne-mark/schemas/compare.schema.json", "./usr/share/tarne-mark/schemas/fleet.schema.json",
        "./usr/share/tarne-mark/schemas/reference.schema.json", "./usr/share/tarne-mark/schemas/results.schema.json",
    ]
    SCHEMAS = ("check.schema.json", "compare.schema.json", "fleet.schema.json", "reference.schema.json",
               "results.schema.json")

    def test_control_fields(self):
        fields = {}
        for name in ("Package", "Version", "Architecture", "Maintainer", "Section", "Priority", "Depends",
                     "Recommends", "Description"):
            fields[name] = run(["dpkg-deb", "-f", DEB, name], check=True).stdout.strip()
        self.assertEqual(fields["Package"], "tarne-mark")
        self.assertEqual(fields["Version"], VERSION)
        self.assertEqual(fields["Architecture"], "amd64")
        self.assertRegex(fields["Maintainer"], r"^[^<>]+ <[^@<>]+@[^@<>]+>$")
        self.assertEqual(fields["Section"], "utils")
        self.assertEqual(fields["Recommends"], "gnuplot-nox")
        # Computed from the programs: the C and C++ runtimes, with versions.
        for library in ("libc6", "libstdc++6", "libgcc-s1"):
            self.assertRegex(fields["Depends"], re.escape(library) + r" \(>= [0-9.]+\)")
        summary, _, extended = fields["Description"].partition("\n")
        self.assertTrue(summary and len(summary) < 80, summary)
        self.assertGreater(len(extended.split("\n")), 2)

    def test_contents_and_their_modes(self):
        listing = run(["dpkg-deb", "-c", DEB], check=True).stdout.strip().split("\n")
        entries = {line.split()[-1]: line.split()[0] for line in listing}
        self.assertEqual(sorted(entries), sorted(self.FILES))
        for path, mode in entries.items():
            with self.subTest(path=path):
                expected = "drwxr-xr-x" if path.endswith("/") else (
                    "-rwxr-xr-x" if "/bin/" in path else "-rw-r--r--")
                self.assertEqual(mode, expected)
        for line in listing:
            self.assertIn(" root/root ", line)

    def test_installed_tarne_host_runs_the_installed_module(self):
        with tempfile.TemporaryDirectory() as root, tempfile.TemporaryDirectory() as work:
            run(["dpkg-deb", "-x", DEB, root], check=True)
            host = os.path.join(root, "usr", "bin", "tarne_host")
            version = run([host, "--version"])
            self.assertEqual(version.returncode, 0, version.stderr)
            self.assertRegex(version.stdout, r"^tarne_host " + re.escape(VERSION) + r" \(commit [0-9a-f]{12}")
            done = run([host, *ONE_CASE], cwd=work)
            check_one_case_sweep(self, done, work, os.path.join(root, "usr", "bin", "tarne_mark"))
            # The packaged programs are stripped.
            for program in ("tarne_host", "tarne_mark", "tarne_latency"):
                symbols = run(["nm", os.path.join(root, "usr", "bin", program)])
                self.assertIn("no symbols", symbols.stderr)

    def test_installed_tarne_latency_writes_its_report(self):
        with tempfile.TemporaryDirectory() as root, tempfile.TemporaryDirectory() as work:
            run(["dpkg-deb", "-x", DEB, root], check=True)
            done = run([os.path.join(root, "usr", "bin", "tarne_latency"), *ONE_STEP], cwd=work)
            check_one_step_latency(self, done, work, "\n")

    def test_schemas_are_the_projects_and_hold_the_installed_programs_results(self):
        with tempfile.TemporaryDirectory() as root, tempfile.TemporaryDirectory() as work:
            run(["dpkg-deb", "-x", DEB, root], check=True)
            folder = os.path.join(root, "usr", "share", "tarne-mark", "schemas")
            for name in self.SCHEMAS:
                with self.subTest(schema=name):
                    with open(os.path.join(folder, name), "rb") as packaged, \
                            open(os.path.join(SOURCE, "docs", "schemas", name), "rb") as source:
                        self.assertEqual(packaged.read(), source.read())
            # The packaged schema takes what the packaged program writes.
            done = run([os.path.join(root, "usr", "bin", "tarne_host"), *ONE_CASE], cwd=work)
            self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
            checked = run(["/usr/bin/python3", "-c", "import json, sys, jsonschema; "
                           "jsonschema.validate(json.load(open(sys.argv[2])), json.load(open(sys.argv[1])))",
                           os.path.join(folder, "results.schema.json"), os.path.join(work, "r.json")])
            self.assertEqual(checked.returncode, 0, checked.stderr)

    def test_lintian_finds_no_error_and_no_warning(self):
        done = run(["lintian", "--allow-root", "--fail-on", "error,warning", DEB])
        print(done.stdout, end="")
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertNotRegex(done.stdout, r"(?m)^[EW]: ")

    def test_packaged_manual_pages_render_without_warnings(self):
        with tempfile.TemporaryDirectory() as root:
            run(["dpkg-deb", "-x", DEB, root], check=True)
            for page in ("tarne_host.1.gz", "tarne_mark.1.gz", "tarne_latency.1.gz"):
                with self.subTest(page=page):
                    done = run(["man", "--warnings", "-l", os.path.join(root, "usr/share/man/man1", page)],
                               env=dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8"))
                    self.assertEqual((done.returncode, done.stderr), (0, ""))
                    self.assertIn(VERSION, done.stdout)


@unittest.skipIf(UNDER_WINE, "the Windows part only")
class Tarball(unittest.TestCase):
    """The `cmake --install` layout under one top folder: the Debian
    package's files with /usr taken off."""

    def test_contents_and_their_modes(self):
        with tarfile.open(TARBALL) as archive:
            members = archive.getmembers()
        names = sorted(m.name + ("/" if m.isdir() else "") for m in members)
        expected = sorted(TARBALL_TOP + path[len("./usr"):] for path in DebianPackage.FILES if path != "./usr/")
        self.assertEqual(names, expected)
        for member in members:
            with self.subTest(path=member.name):
                expected_mode = 0o755 if member.isdir() or "/bin/" in member.name else 0o644
                self.assertEqual((member.mode, member.uname, member.gname), (expected_mode, "root", "root"))

    def test_same_files_as_the_debian_package(self):
        with tempfile.TemporaryDirectory() as root, tempfile.TemporaryDirectory() as unpacked:
            run(["dpkg-deb", "-x", DEB, root], check=True)
            run(["tar", "-xzf", TARBALL, "-C", unpacked], check=True)
            for path in DebianPackage.FILES:
                if path.endswith("/"):
                    continue
                with self.subTest(path=path):
                    with open(os.path.join(root, path), "rb") as packaged, \
                            open(os.path.join(unpacked, TARBALL_TOP, path[len("./usr/"):]), "rb") as archived:
                        self.assertEqual(archived.read(), packaged.read())

    def test_unpacked_tarne_host_runs_the_module_beside_it(self):
        with tempfile.TemporaryDirectory() as root, tempfile.TemporaryDirectory() as work:
            run(["tar", "-xzf", TARBALL, "-C", root], check=True)
            host = os.path.join(root, TARBALL_TOP, "bin", "tarne_host")
            done = run([host, *ONE_CASE], cwd=work)
            check_one_case_sweep(self, done, work, os.path.join(root, TARBALL_TOP, "bin", "tarne_mark"))
            with tempfile.TemporaryDirectory() as latency_work:
                done = run([os.path.join(root, TARBALL_TOP, "bin", "tarne_latency"), *ONE_STEP], cwd=latency_work)
                check_one_step_latency(self, done, latency_work, "\n")


@unittest.skipIf(UNDER_WINE, "the Windows part only")
class WindowsZip(unittest.TestCase):
    def test_listing_and_text_files(self):
        top = f"tarne_mark-{VERSION}-win32/"
        with zipfile.ZipFile(ZIP) as archive:
            names = sorted(archive.namelist())
            self.assertEqual(names, sorted(top + name for name in
                                           ("LICENSE.txt", "README.txt", "tarne_host.exe", "tarne_latency.exe",
                                            "tarne_mark.exe")))
            for program in ("tarne_host.exe", "tarne_mark.exe", "tarne_latency.exe"):
                self.assertEqual(archive.read(top + program)[:2], b"MZ")
            for text, source in (("README.txt", "README.md"), ("LICENSE.txt", "LICENSE")):
                with self.subTest(text=text):
                    data = archive.read(top + text)
                    # CR LF everywhere, and otherwise the project's file as it is.
                    self.assertNotRegex(data, rb"(?<!\r)\n")
                    with open(os.path.join(SOURCE, source), "rb") as file:
                        original = file.read()
                    self.assertEqual(data.replace(b"\r\n", b"\n"), original)


@unittest.skipUnless(UNDER_WINE, "needs Wine: the test command runs it in the full Windows tier")
class WindowsZipUnderWine(unittest.TestCase):
    def test_unpacked_into_a_path_with_a_space_the_host_finds_its_module(self):
        with tempfile.TemporaryDirectory() as scratch:
            folder = os.path.join(scratch, "Program Files", f"tarne_mark-{VERSION}-win32")
            with zipfile.ZipFile(ZIP) as archive:
                archive.extractall(os.path.join(scratch, "Program Files"))
            done = run([os.path.join(SOURCE, "scripts", "wine", "run.sh"), os.path.join(folder, "tarne_host.exe"),
                        *ONE_CASE], cwd=scratch)
            # Found beside tarne_host.exe, in the folder with the space.
            check_one_case_sweep(self, done, scratch, f"\\Program Files\\tarne_mark-{VERSION}-win32\\tarne_mark.exe")

    def test_unpacked_into_a_path_with_a_space_tarne_latency_writes_its_report(self):
        with tempfile.TemporaryDirectory() as scratch:
            folder = os.path.join(scratch, "Program Files", f"tarne_mark-{VERSION}-win32")
            with zipfile.ZipFile(ZIP) as archive:
                archive.extractall(os.path.join(scratch, "Program Files"))
            work = os.path.join(scratch, "work")
            os.mkdir(work)
            done = run([os.path.join(SOURCE, "scripts", "wine", "run.sh"), os.path.join(folder, "tarne_latency.exe"),
                        *ONE_STEP], cwd=work)
            check_one_step_latency(self, done, work, "\r\n")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
