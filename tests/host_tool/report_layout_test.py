#!/usr/bin/env python3
"""The report's layout in headless Chromium, measured from outside over the
DevTools protocol (devtools_pipe.py): a sweep page with many cases, long
failure reasons and a long host name, a comparison page and a fleet of 500
machines x 20 cases, from the result files report_test.py makes.

On screen, at 1,280 pixels and at 800, the page itself never scrolls
sideways, and no table or chart reaches out of its box; at 1,280 no table
scrolls inside its box either. Printed to PDF: every sheet A4, no word
beyond a sheet's edge, every row of a printed table (its case or machine,
its figures, every word a narrow column cannot break) whole on one sheet
with the table's header row, each chart whole on one sheet with its heading.

Needs Debian's chromium and poppler-utils (scripts/install-deps.sh).
TARNE_REPORT_SCREENSHOTS=FOLDER keeps the screenshots, the pages, their PDFs
and the PDFs' first sheets as PNG.

usage: report_layout_test.py TARNE_HOST TARNE_MARK
"""
import base64
import collections
import json
import os
import re
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import report_test  # noqa: E402  (its fixtures: the sweep and the files made from it)
from devtools_pipe import Browser  # noqa: E402

for tool in ("pdfinfo", "pdftotext", "pdftoppm"):
    if not shutil.which(tool):
        sys.exit("report_layout_test.py needs %s: run scripts/install-deps.sh (poppler-utils)" % tool)

# A host name of one long word, and a failure reason of long words: what a
# page that does not wrap them widens to.
LONG_HOST = "build-node-" + "x" * 150 + ".rack-17.cluster.example.org"
LONG_DETAIL = ("the module wrote nothing to /var/lib/tarne/reports/" + "very-long-folder-name/" * 8
               + "report.txt and ended with exit code 3 after " + "waiting " * 20)

# What stands out of its box at this width: the page's own scroll width, and
# every section, table and chart whose box reaches past its parent's content
# box, and whether it is inside a box that scrolls (overflow-x: auto), as a
# wide table may be at a narrow width.
OVERFLOW = r"""(() => {
  const name = e => e.tagName.toLowerCase() + (e.getAttribute('class') ? '.' + e.getAttribute('class') : '');
  const scrolls = e => ['auto', 'scroll'].includes(getComputedStyle(e).overflowX);
  const out = [];
  for (const e of document.querySelectorAll('section, table, svg.chart, figure.chart')) {
    const parent = e.parentElement, style = getComputedStyle(parent);
    const inner = parent.getBoundingClientRect(), box = e.getBoundingClientRect();
    const left = inner.left + parseFloat(style.paddingLeft) + parseFloat(style.borderLeftWidth);
    const right = inner.right - parseFloat(style.paddingRight) - parseFloat(style.borderRightWidth);
    let inScrollBox = false;
    for (let a = parent; a && a !== document.body; a = a.parentElement) inScrollBox = inScrollBox || scrolls(a);
    if (box.left < left - 0.5 || box.right > right + 0.5)
      out.push({element: name(e), width: box.width, room: right - left, scrolls: inScrollBox});
  }
  // What widens the page: the innermost elements that reach past its right
  // edge, or whose text does.
  const root = document.documentElement, beyond = [];
  for (const e of document.querySelectorAll('body *'))
    if (e.getBoundingClientRect().right > root.clientWidth + 0.5
        || (!(e instanceof SVGElement) && e.scrollWidth > e.clientWidth + 1 && !scrolls(e)))
      beyond.push(e);
  const innermost = beyond.filter(e => !beyond.some(b => b !== e && e.contains(b)));
  return {scrollWidth: root.scrollWidth, clientWidth: root.clientWidth, out: out,
          widening: innermost.slice(0, 5).map(name)};
})()"""


def pdf_sheets(path):
    """[(width, height) in points] of each sheet of the PDF."""
    info = subprocess.run(["pdfinfo", "-f", "1", "-l", "100000", path], capture_output=True, text=True,
                          check=True).stdout
    return [(float(w), float(h)) for w, h in re.findall(r"^Page\s+\d+ size:\s+([\d.]+) x ([\d.]+) pts", info, re.M)]


def pdf_words(path):
    """[(sheet number from 1, word, xMin, xMax)] of the PDF, from pdftotext's boxes."""
    boxes = subprocess.run(["pdftotext", "-bbox", path, "-"], capture_output=True, text=True, check=True).stdout
    words, sheet = [], 0
    for line in boxes.splitlines():
        if "<page " in line:
            sheet += 1
        found = re.search(r'<word xMin="([\d.-]+)" yMin="[\d.-]+" xMax="([\d.-]+)" yMax="[\d.-]+">(.*)</word>', line)
        if found:
            words.append((sheet, report_test.html.unescape(found.group(3)), float(found.group(1)),
                          float(found.group(2))))
    return words


def chart_words(page_html):
    """[words of each chart], chart by chart, from the page's file: its
    heading's (an <h3> just before it), its drawing's texts and its key's."""
    return [pieces(report_test.html.unescape(re.sub(r"<[^>]+>", " ", re.sub(r"<title>.*?</title>", "", figure))))
            for figure in re.findall(r'(?:<h3>[^<]*</h3>\s*)?<figure class="chart">.*?</figure>', page_html, re.S)]


def pieces(text):
    """The words of a text, cut after each hyphen and slash, where a line may
    break."""
    return [piece for word in text.split() for piece in re.split(r"(?<=[-/])", word) if piece]


def printed_tables(page_html):
    """{table class: (its header row's cells if it has one, rows)} of the
    tables the page prints (those folded away in <details> it does not); a
    row is (its first cell, the words of its cells that a narrow column does
    not break: of 12 characters or fewer)."""
    # A cell's lines (its <div>s) are words apart.
    page = report_test.Page(re.sub(r"<details>.*?</details>", "", page_html, flags=re.S).replace("<div>", " <div>"))
    headed = set(re.findall(r'<table class="([^"]*)">\s*<thead>', page_html))
    tables = {}
    for table, attributes, cells in page.rows:
        header, rows = tables.setdefault(table, ([], []))
        if table in headed and not header:
            header.extend(cells)
        else:
            rows.append((cells[0], [word for cell in cells for word in pieces(cell) if len(word) <= 12]))
    return tables


class Layout(report_test.Report):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        wide = json.loads(json.dumps(cls.sweep))
        wide["host"] = LONG_HOST
        # Every case with a failure of several lines, its first and last
        # words its own: rows that a sheet's end cuts through wherever the
        # page's other parts put it, each seen whole or not by its own words.
        for number, case in enumerate(wide["cases"]):
            for run in case["runs"]:
                if run["outcome"] != "ok":
                    run["detail"] = LONG_DETAIL
            if case["runs"][0]["outcome"] == "ok":
                case["runs"][0]["outcome"] = "failed"
                case["runs"][0]["detail"] = "row%dfirst the module ended with exit code 3 %s row%dlast" % (
                    number, "after waiting " * 6, number)
        report_test.save(wide, cls.file("wide.json"))
        cls.browser = Browser(report_test.chromium_command)

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        super().tearDownClass()

    def pages(self):
        """{page: its file}: the wide sweep, a comparison, a fleet of 500."""
        self.comparison_files()
        self.fleet_files(self.file("fleet500"), ["m%03d" % i for i in range(500)], slow={"m007", "m123"},
                         failed={"m250"})
        pages = {"sweep": [self.file("wide.json")], "comparison": [self.file("old.json"), self.file("new.json")],
                 "fleet of 500": [self.file("fleet500")]}
        for name, arguments in pages.items():
            self.tool(["report"] + arguments + ["-o", self.file(name + ".html")], 0)
        return {name: self.file(name + ".html") for name in pages}

    def test_screen_widths(self):
        for name, path in self.pages().items():
            for width, tables_may_scroll in ((1280, False), (800, True)):
                with self.subTest(page=name, width=width):
                    self.browser.open(report_test.file_url(path), width)
                    # Opened as a reader opens them: what they fold away must fit too.
                    self.browser.value("document.querySelectorAll('details').forEach(d => d.open = true)")
                    self.keep_screenshot("%s-%d" % (name, width))
                    seen = self.browser.value(OVERFLOW)
                    self.assertLessEqual(seen["scrollWidth"], seen["clientWidth"],
                                         "the page scrolls sideways, widened by %s" % seen["widening"])
                    self.assertEqual([e for e in seen["out"] if not (tables_may_scroll and e["scrolls"])], [],
                                     "out of their boxes (room in pixels)")

    def test_printed_on_a4(self):
        for name, path in self.pages().items():
            with self.subTest(page=name):
                self.browser.open(report_test.file_url(path), 1280)
                pdf = self.file(name.replace(" ", "-") + ".pdf")
                self.browser.pdf(pdf)
                self.keep_first_sheet(pdf, path)
                sheets = pdf_sheets(pdf)
                self.assertGreater(len(sheets), 0)
                for size in sheets:
                    self.assertAlmostEqual(size[0], 595, delta=1.5, msg="A4 is 595 x 842 points")
                    self.assertAlmostEqual(size[1], 842, delta=1.5, msg="A4 is 595 x 842 points")
                words = pdf_words(pdf)
                self.assertEqual([(sheet, word) for sheet, word, low, high in words
                                  if low < 0 or high > sheets[sheet - 1][0]], [], "words beyond the sheet's edge")
                sheet_words = [collections.Counter(piece for sheet, word, _, _ in words if sheet == n
                                                   for piece in pieces(word))
                               for n in range(1, len(sheets) + 1)]
                with open(path, encoding="utf-8") as file:
                    written = file.read()
                for table, (header, rows) in printed_tables(written).items():
                    for first, row in rows:
                        # The row whole on one sheet, with the table's header.
                        wanted = collections.Counter(row)
                        on = [n for n, there in enumerate(sheet_words) if not wanted - there]
                        self.assertTrue(on, "%s: the row of %s not whole on one sheet" % (table, first))
                        self.assertEqual([h for h in header if " " not in h and h not in sheet_words[on[0]]], [],
                                         "%s: the header not on the sheet of %s" % (table, first))
                for number, chart in enumerate(chart_words(written)):
                    wanted = collections.Counter(chart)
                    self.assertTrue(any(not wanted - there for there in sheet_words),
                                    "chart %d of the page is not whole on one sheet with its heading" % (number + 1))

    def keep_first_sheet(self, pdf, page):
        folder = os.environ.get("TARNE_REPORT_SCREENSHOTS")
        if folder:
            shutil.copy(pdf, folder)
            shutil.copy(page, folder)
            subprocess.run(["pdftoppm", "-png", "-r", "60", "-f", "1", "-l", "1", pdf,
                            os.path.join(folder, os.path.basename(pdf)[:-4])], check=True)

    def keep_screenshot(self, name):
        folder = os.environ.get("TARNE_REPORT_SCREENSHOTS")
        if folder:
            shot = self.browser.call("Page.captureScreenshot", format="png")
            with open(os.path.join(folder, name.replace(" ", "-") + ".png"), "wb") as file:
                file.write(base64.b64decode(shot["data"]))


def load_tests(loader, tests, pattern):
    """Layout's own cases: those it inherits with the fixtures are report_test.py's."""
    return unittest.TestSuite(Layout(name) for name in sorted(vars(Layout)) if name.startswith("test_"))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
