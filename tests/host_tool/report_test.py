#!/usr/bin/env python3
"""tarne_host report in a real browser. Result files come from the real
`tarne_host run` over a stand-in module (with a refused and an ERR case), and
from copies of them changed as a comparison or a fleet needs (a slower, a
faster and an unchanged case, too few runs; slow, failed, missing and
unreadable machines; a host name that is HTML). Each page is loaded by
headless Chromium from a file URL with the network off, and its DOM is held
against what tarne_host's own compare and fleet say of the same files; the
page must state its Content-Security-Policy, name no other host, and its
screenshot at 1280x800 must show the charts' colours. A fleet of 500
machines x 20 cases is made, and its page's size and the time Chromium takes
to load and dump it are printed (measured, not judged).

Needs Debian's chromium (scripts/install-deps.sh); TARNE_CHROMIUM names
another browser.

usage: report_test.py TARNE_HOST TARNE_MARK
"""
import html
import html.parser
import json
import os
import random
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

TARNE_HOST = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else ""
TARNE_MARK = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else ""


def module_bits(path):
    """32 or 64, from the ELF header's class byte of the module: the report's
    title names it, and tarne_host takes only its own build's title."""
    with open(path, "rb") as module:
        header = module.read(5)
    return 64 if header[4:5] == b"\x02" else 32
CHROMIUM = os.environ.get("TARNE_CHROMIUM") or shutil.which("chromium")
if not CHROMIUM:
    sys.exit("report_test.py needs chromium: run scripts/install-deps.sh (or set TARNE_CHROMIUM)")

# A host name and a file name that are HTML: a page that does not escape them
# runs them.
HOSTILE_HOST = '<script>document.title="taken"</script><img src=x onerror="alert(1)">&amp;'
HOSTILE_LABEL = 'n6<b onmouseover="alert(2)">&x'

# A module that writes its report at once, for every command line but the
# host's question which sets it runs (its report in NOFOLDER/, answered by the
# real module). CACHE SSE 4M refuses (exit code 0, no report), CACHE SSE 64K
# writes ERR lines; the figures step down with the size as caches do, and
# move a little from call to call so that repetitions differ.
STAND_IN = r"""#!/bin/sh
report=
previous=
kb=0
for word in "$@"; do
  [ "$previous" = F ] && report=$word
  [ "$previous" = K ] && kb=$word
  previous=$word
done
case "$report" in
  NOFOLDER/*) exec '{module}' "$@" ;;
esac
# The process ID moves the figure: a count kept in a file would be read and
# written by two copies at once.
n=$$
if [ "$kb" -eq 0 ]; then base=20000; elif [ "$kb" -le 32 ]; then base=40000
elif [ "$kb" -le 1024 ]; then base=26000; else base=12000; fi
figure=$((base + (n % 7) * 37))
header='VANTORIX TARNE_MARK1 v7.3 (x86-{bits})
A stand-in'"'"'s notice

CPU : Stand-in (0x00000F00)
OS : 1.2.3
MEMORY : 1000 (free 500)

[Params]
Mode=SSE'
case " $* " in
  *" CACHE SSE K 4096 "*) exit 0 ;;
  *" CACHE SSE K 64 "*) printf '%s\nERR=1\nMF=%s\nERR=1\nMF=%s\n' "$header" $figure $figure > "$report" ;;
  *" RAM "*) printf '%s\nMB=0.01\nRW=%s\nMB=0.01\nRO=%s\nAV=%s\n' "$header" $figure $figure $figure > "$report" ;;
  *) printf '%s\nMF=%s\nMF=%s\n' "$header" $figure $figure > "$report" ;;
esac
exit 0
"""


def size_label(kb):
    if kb >= 1 << 20 and kb % (1 << 20) == 0:
        return "%dG" % (kb >> 20)
    if kb >= 1 << 10 and kb % (1 << 10) == 0:
        return "%dM" % (kb >> 10)
    return "%dK" % kb


def case_name(case):
    name = case["test"] + " " + case["set"]
    if case.get("sizeKb") is not None:
        name += " " + size_label(case["sizeKb"])
    if case.get("copies", 1) > 1:
        name += " x%d" % case["copies"]
    return name


def figure_text(value):
    """A figure as the report's tables show it: the file's number, whole as
    the module writes them, one decimal for a median of an even count."""
    if value is None:
        return "-"
    return "%d" % value if value == int(value) else "%.1f" % value


def load(path):
    with open(path) as file:
        return json.load(file)


def save(document, path):
    with open(path, "w") as file:
        json.dump(document, file)


def with_figures(case, figures):
    """The case with these final figures of its runs, its aggregate to match."""
    runs = case["runs"][:len(figures)]
    for run, figure in zip(runs, figures):
        run["final"] = figure
    case["runs"] = runs
    ordered = sorted(figures)
    middle = len(ordered) // 2
    median = ordered[middle] if len(ordered) % 2 else (ordered[middle - 1] + ordered[middle]) / 2
    case["aggregate"].update({"count": len(figures), "median": median, "min": ordered[0], "max": ordered[-1]})
    return case


class Page(html.parser.HTMLParser):
    """What the checks read of a dumped DOM: the rows of each table by class,
    each with its attributes and its cells' texts; the texts of the SVG names;
    every element's tag; the CSP meta tag; every src and href."""

    def __init__(self, text):
        super().__init__(convert_charrefs=True)
        self.rows = []          # (table class, row attributes, [cell texts])
        self.names = []         # texts of <text class="name"> in the charts
        self.tags = []
        self.handlers = []      # attributes that would run script: onclick...
        self.policy = None
        self.links = []
        self.svgs = 0
        self.text = []
        self._tables = []
        self._row = None
        self._cell = None
        self._name = None
        self.feed(text)

    def handle_starttag(self, tag, attrs):
        attributes = dict(attrs)
        self.tags.append(tag)
        self.handlers += [key for key, _ in attrs if key.startswith("on")]
        for key in ("src", "href"):
            if key in attributes:
                self.links.append(attributes[key])
        if tag == "meta" and attributes.get("http-equiv", "").lower() == "content-security-policy":
            self.policy = attributes.get("content")
        if tag == "svg":
            self.svgs += 1
        if tag == "table":
            self._tables.append(attributes.get("class", ""))
        elif tag == "tr" and self._tables:
            self._row = (self._tables[-1], attributes, [])
        elif tag in ("td", "th") and self._row is not None:
            self._cell = []
        elif tag == "text" and "name" in attributes.get("class", "").split():
            self._name = []

    def handle_endtag(self, tag):
        if tag == "table" and self._tables:
            self._tables.pop()
        elif tag == "tr" and self._row is not None:
            self.rows.append(self._row)
            self._row = None
        elif tag in ("td", "th") and self._cell is not None:
            self._row[2].append(" ".join("".join(self._cell).split()))
            self._cell = None
        elif tag == "text" and self._name is not None:
            self.names.append("".join(self._name))
            self._name = None

    def handle_data(self, data):
        self.text.append(data)
        if self._cell is not None:
            self._cell.append(data)
        if self._name is not None:
            self._name.append(data)

    def table(self, css_class, key):
        """{row's key attribute: (row's classes, cells)} of the table of that
        class; a key seen twice fails."""
        found = {}
        for table, attributes, cells in self.rows:
            if table == css_class and key in attributes:
                if attributes[key] in found:
                    raise AssertionError("%s appears twice in the %s table" % (attributes[key], css_class))
                found[attributes[key]] = (attributes.get("class", "").split(), cells)
        return found

    def all_text(self):
        return " ".join("".join(self.text).split())


def png_pixels(path):
    """(width, height, rows of RGB triples) of an 8-bit RGB or RGBA PNG."""
    with open(path, "rb") as file:
        data = file.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    position, idat, header = 8, b"", None
    while position < len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        body = data[position + 8:position + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        position += 12 + length
    width, height, depth, colour, _, _, interlace = header
    assert depth == 8 and colour in (2, 6) and interlace == 0, "PNG kind %r" % (header,)
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    previous = bytearray(stride)
    rows = []
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                guess = left + up - corner
                pa, pb, pc = abs(guess - left), abs(guess - up), abs(guess - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        previous = line
    return width, height, rows


def coloured_pixels(path):
    """Pixels of a colour, not white, grey or black: what the charts'
    series, verdicts and machines are drawn in, and text is not."""
    _, _, rows = png_pixels(path)
    return sum(1 for row in rows for r, g, b in row if max(r, g, b) - min(r, g, b) > 60)


def network_namespace():
    """The command that gives Chromium a network namespace of its own where
    this process may make one (root with CAP_SYS_ADMIN), else none: a
    container's root without that capability is refused one."""
    if shutil.which("unshare") and subprocess.run(["unshare", "--net", "true"], capture_output=True).returncode == 0:
        return ["unshare", "--net"]
    return []


def chromium_command(profile, arguments):
    """Chromium headless in a profile of its own, with the network off: in a
    network namespace of its own where this process may make one
    (network_namespace), and every host name unresolvable besides."""
    command = [CHROMIUM, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
               "--disable-background-networking", "--disable-component-update", "--disable-sync",
               "--host-resolver-rules=MAP * ~NOTFOUND", "--user-data-dir=" + profile] + arguments
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        # Chromium will not start as root with its sandbox.
        command.append("--no-sandbox")
        command = network_namespace() + command
    return command


def browser(arguments, url):
    """Chromium (chromium_command) on a file URL. Returns its standard output."""
    with tempfile.TemporaryDirectory() as profile:
        done = subprocess.run(chromium_command(profile, arguments + [url]), capture_output=True, text=True)
        if done.returncode != 0:
            raise AssertionError("chromium exited with %d\n%s" % (done.returncode, done.stderr[-2000:]))
        return done.stdout


def file_url(path):
    return "file://" + os.path.abspath(path)


class Report(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        cls.folder = cls.scratch.name
        stand_in = os.path.join(cls.folder, "stand-in.sh")
        with open(stand_in, "w") as script:
            script.write(STAND_IN.replace("{module}", TARNE_MARK).replace("{bits}", str(module_bits(TARNE_MARK))))
        os.chmod(stand_in, 0o755)
        copies = "1,2" if (os.cpu_count() or 1) >= 2 else "1"
        # Exit code 1: a refused case and an ERR case.
        cls.tool(["run", "--module", stand_in, "-t", "cpu,cache,ram", "-s", "sse,sse2", "-k", "4K,64K,1M,4M,16M",
                  "-T", "1", "-r", "5", "--copies", copies, "--json", "sweep.json"], 1)
        cls.sweep = load(cls.file("sweep.json"))

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    @classmethod
    def file(cls, name):
        return os.path.join(cls.folder, name)

    @classmethod
    def tool(cls, arguments, exit_code):
        done = subprocess.run([TARNE_HOST] + arguments, cwd=cls.folder, capture_output=True, text=True)
        if done.returncode != exit_code:
            raise AssertionError("exit code %d, not %d: tarne_host %s\n%s%s" % (
                done.returncode, exit_code, " ".join(arguments), done.stdout, done.stderr))
        return done.stdout

    def report(self, arguments, name):
        """The page written, checked as a file and loaded: its parsed DOM."""
        output = self.file(name)
        self.tool(["report"] + arguments + ["-o", output], 0)
        with open(output, encoding="utf-8") as page:
            written = page.read()
        # Nothing fetched from another host: no URL in the file at all.
        self.assertIsNone(re.search(r"(?i)(src|href)\s*=\s*[\"']?\s*(https?:|//)", written))
        self.assertNotIn("http://", written.replace("http://www.w3.org/2000/svg", ""))
        self.assertNotIn("https://", written)
        dom = Page(browser(["--dump-dom"], file_url(output)))
        self.assertEqual(dom.policy, "default-src 'none'; style-src 'unsafe-inline'; img-src data:")
        self.assertEqual([link for link in dom.links if not link.startswith("#")], [])  # anchors of the page only
        self.assertNotIn("script", dom.tags)
        self.assertEqual(dom.handlers, [])
        return dom

    def screenshot(self, name):
        """The coloured pixels of the page's first 1280x800."""
        picture = self.file(name + ".png")
        browser(["--screenshot=" + picture, "--window-size=1280,800", "--hide-scrollbars"], file_url(self.file(name)))
        width, height, _ = png_pixels(picture)
        self.assertEqual((width, height), (1280, 800))
        if os.environ.get("TARNE_REPORT_SCREENSHOTS"):
            shutil.copy(picture, os.environ["TARNE_REPORT_SCREENSHOTS"])
        return coloured_pixels(picture)

    def test_sweep(self):
        dom = self.report([self.file("sweep.json")], "sweep.html")
        cases = dom.table("cases", "data-case")
        self.assertEqual(sorted(cases), sorted(case_name(case) for case in self.sweep["cases"]))
        failed = 0
        for case in self.sweep["cases"]:
            with self.subTest(case=case_name(case)):
                classes, cells = cases[case_name(case)]
                aggregate = case["aggregate"]
                # case, unit, runs, median, min, max, CV %, outliers, ERR lines, [efficiency], status
                self.assertEqual(cells[1], case["unit"])
                self.assertEqual(cells[3:6], [figure_text(aggregate[k]) for k in ("median", "min", "max")])
                self.assertEqual(cells[6], "-" if aggregate["cv"] is None else "%.1f" % (aggregate["cv"] * 100))
                self.assertEqual(cells[7:9], [str(aggregate["outliers"]), str(aggregate["errCount"])])
                self.assertIn("status-failed" if case["failed"] else "status-ok", classes)
                for run in case["runs"]:
                    if run["outcome"] != "ok":
                        self.assertIn("run %d: %s" % (run["repetition"], run["outcome"]), cells[-1])
                        self.assertIn(" ".join(run["detail"].split()), cells[-1])
                failed += case["failed"]
        counts = len({case["copies"] for case in self.sweep["cases"]})
        why = sorted({"%s: %s" % (run["outcome"], run["detail"]) for case in self.sweep["cases"]
                      for run in case["runs"] if run["outcome"] != "ok"})
        self.assertEqual(failed, 2 * counts, "the stand-in's refused and ERR cases; the runs that failed: %s" % why)
        text = dom.all_text()
        for warning in self.sweep["warnings"]:
            self.assertIn(" ".join(warning["detail"].split()), text)
        self.assertIn(self.sweep["fingerprint"]["processor"]["name"], text)
        # CACHE, RAM and CPU, and the scaling of each with copies.
        self.assertEqual(dom.svgs, 6 if any(case["copies"] > 1 for case in self.sweep["cases"]) else 3)
        self.assertGreater(self.screenshot("sweep.html"), 3000)

    def test_host_names_and_warnings_are_text(self):
        hostile = json.loads(json.dumps(self.sweep))
        hostile["host"] = HOSTILE_HOST
        hostile["warnings"].append({"condition": "busy-process", "detail": "process <script>x</script> used 50 %"})
        save(hostile, self.file("hostile.json"))
        dom = self.report([self.file("hostile.json")], "hostile.html")
        self.assertIn(HOSTILE_HOST, dom.all_text())
        self.assertIn("process <script>x</script> used 50 %", dom.all_text())
        self.assertNotIn("img", dom.tags)  # and report() saw no script, no handler

    def comparison_files(self):
        """old.json: the sweep's one-copy cases; new.json: the same with a
        slower case, a faster one, one of the same figures, one with too few
        runs, one missing, and another processor."""
        old = json.loads(json.dumps(self.sweep))
        old["cases"] = [case for case in old["cases"] if case["copies"] == 1 and not case["failed"]]
        new = json.loads(json.dumps(old))
        changes = {0: 0.8, 1: 1.25, 3: 1.0}
        for index, factor in changes.items():
            case = new["cases"][index]
            with_figures(case, [run["final"] * factor for run in case["runs"]])
        too_few = new["cases"][4]
        with_figures(too_few, [run["final"] * 0.7 for run in too_few["runs"][:2]])
        del new["cases"][5]
        new["fingerprint"]["processor"]["name"] = "Another processor <of HTML>"
        save(old, self.file("old.json"))
        save(new, self.file("new.json"))

    def test_comparison(self):
        self.comparison_files()
        self.tool(["compare", "old.json", "new.json", "--json", "comparison.json"], 1)
        comparison = load(self.file("comparison.json"))
        for arguments, name in (([self.file("old.json"), self.file("new.json")], "comparison.html"),
                                (["--baseline", self.file("old.json"), self.file("new.json")], "baseline.html")):
            with self.subTest(name):
                dom = self.report(arguments, name)
                rows = dom.table("comparison", "data-case")
                self.assertEqual(sorted(rows), sorted(case_name(case) for case in comparison["cases"]))
                for case in comparison["cases"]:
                    classes, cells = rows[case_name(case)]
                    verdict = case["verdict"] or "none"
                    self.assertIn("verdict-" + verdict.replace(" ", "-"), classes, case_name(case))
                    self.assertEqual(cells[4], "-" if case["ratio"] is None else "%.3f" % case["ratio"])
                    self.assertEqual(cells[8], case["verdict"] or "-")
                    self.assertEqual(cells[9], case["note"])
                # The page means something only if the verdicts differ.
                self.assertEqual({case["verdict"] for case in comparison["cases"]},
                                 {"slower", "faster", "same", "too few runs", None})
                differences = dom.table("facts", "data-fact")
                self.assertEqual(sorted(differences), sorted(d["fact"] for d in comparison["differences"]))
                self.assertEqual(differences["processor"][1][1:], [
                    self.sweep["fingerprint"]["processor"]["name"], "Another processor <of HTML>"])
                self.assertGreater(self.screenshot(name), 1500)

    def fleet_files(self, folder, machines, slow, failed):
        """One result file per machine from the sweep's one-copy cases, each
        machine's figures a little apart; the slow ones at 0.8 of theirs in
        one case in three, the failed ones with a failed case."""
        os.makedirs(folder, exist_ok=True)
        base = json.loads(json.dumps(self.sweep))
        base["cases"] = [case for case in base["cases"] if case["copies"] == 1]
        for case in base["cases"]:
            if case["failed"]:
                case["failed"] = False
                with_figures(case, [10000, 10010, 10020])
        spread = random.Random(7)
        paths = []
        for index, label in enumerate(machines):
            document = json.loads(json.dumps(base))
            document["host"] = "host-" + label
            # What sets the slow machines apart, for the table to name.
            document["fingerprint"]["power"]["governor"] = "powersave" if label in slow else "performance"
            for number, case in enumerate(document["cases"]):
                factor = 1 + spread.uniform(-0.03, 0.03)
                if label in slow and number % 3 == 0:
                    factor = 0.8
                with_figures(case, [run["final"] * factor for run in case["runs"]])
            if label in failed:
                document["cases"][1]["failed"] = True
            path = os.path.join(folder, label + ".json")
            save(document, path)
            paths.append(path)
        return paths

    def test_fleet(self):
        labels = ["n1", "n2", "n3", "n4", "n5", HOSTILE_LABEL, "n7"]
        paths = self.fleet_files(self.file("fleet"), labels, slow={"n3", HOSTILE_LABEL}, failed={"n5"})
        with open(self.file("fleet/garbage.json"), "w") as garbage:
            garbage.write("{not json")
        arguments = paths + [self.file("fleet/garbage.json"), self.file("fleet/absent.json")]
        self.tool(["fleet"] + arguments + ["--json", "fleet.json"], 1)
        fleet = load(self.file("fleet.json"))
        dom = self.report(arguments, "fleet.html")
        states = {machine["label"]: machine["state"] for machine in fleet["machines"]}
        self.assertEqual(sorted(states.values()),
                         ["failed", "missing", "ok", "ok", "ok", "ok", "slow", "slow", "unreadable"])
        flagged = dom.table("flagged", "data-machine")
        self.assertEqual({label: "state-" + state for label, state in states.items() if state != "ok"},
                         {label: next(c for c in classes if c.startswith("state-"))
                          for label, (classes, _) in flagged.items()})
        for machine in fleet["machines"]:
            if machine["state"] == "slow":
                self.assertEqual(machine["reasons"], ["governor powersave (fleet: performance)"])
                for reason in machine["reasons"]:
                    self.assertIn(reason, flagged[machine["label"]][1][4])
        # The slow machines named on the strips of the cases they are slow in,
        # the failed one on every strip it has a figure in.
        named = {name for label in dom.names for name in label.split(", ")}
        self.assertEqual(named, {label for label, state in states.items() if state in ("slow", "failed")})
        self.assertIn(HOSTILE_LABEL, dom.all_text())  # and report() saw no handler
        cases = dom.table("fleet-cases", "data-case")
        self.assertEqual(sorted(cases), sorted(case_name(case) for case in fleet["cases"]))
        for case in fleet["cases"]:
            self.assertEqual(cases[case_name(case)][1][3], figure_text(case["median"]))
        self.assertGreater(self.screenshot("fleet.html"), 3000)

    def test_fleet_of_500_machines(self):
        labels = ["m%03d" % i for i in range(500)]
        slow = {"m007", "m123", "m401"}
        self.fleet_files(self.file("fleet500"), labels, slow=slow, failed={"m250"})
        dom = self.report([self.file("fleet500")], "fleet500.html")
        self.assertEqual(len(dom.table("fleet-cases", "data-case")), 20)
        self.assertEqual(sorted(dom.table("flagged", "data-machine")), sorted(slow | {"m250"}))
        self.assertEqual({name for label in dom.names for name in label.split(", ")}, slow | {"m250"})
        # Measured, not judged: the page's size and Chromium's time to load
        # and dump it, beside its time for an empty page.
        with open(self.file("empty.html"), "w") as empty:
            empty.write("<!DOCTYPE html><title>empty</title>")
        started = time.monotonic()
        browser(["--dump-dom"], file_url(self.file("empty.html")))
        empty_seconds = time.monotonic() - started
        started = time.monotonic()
        browser(["--dump-dom"], file_url(self.file("fleet500.html")))
        seconds = time.monotonic() - started
        print("\nfleet of 500 machines x 20 cases: %d bytes; chromium --dump-dom %.2f s (an empty page: %.2f s)"
              % (os.path.getsize(self.file("fleet500.html")), seconds, empty_seconds))
        for name in ("sweep.html", "comparison.html", "fleet.html"):
            if os.path.exists(self.file(name)):
                print("%s: %d bytes" % (name, os.path.getsize(self.file(name))))
        self.assertGreater(self.screenshot("fleet500.html"), 3000)

    def test_refusals(self):
        garbage = self.file("broken.json")
        with open(garbage, "w") as file:
            file.write("{not json")
        kept = self.file("kept.html")
        with open(kept, "w") as file:
            file.write("kept")
        for arguments in ([garbage, "-o", kept],                              # unusable input
                          [self.file("absent.json"), "-o", kept],              # no such file
                          [self.file("sweep.json"), "-o", self.file("sweep.json")],  # the output is an input
                          [self.file("sweep.json"), "-o", self.file("no/such/folder/x.html")],
                          ["--baseline", self.file("sweep.json"), self.file("sweep.json"), self.file("sweep.json"),
                           "-o", kept]):
            with self.subTest(arguments=arguments):
                self.tool(["report"] + arguments, 2)
        with open(kept) as file:
            self.assertEqual(file.read(), "kept")
        self.assertEqual(load(self.file("sweep.json"))["format"], "tarne_host results")


if __name__ == "__main__":
    # A third argument, "CASE...", runs only those cases.
    unittest.main(argv=sys.argv[:1] + sys.argv[3:])
