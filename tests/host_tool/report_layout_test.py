#!/usr/bin/env python3
"""The report's layout in headless Chromium, measured from outside over the
DevTools protocol (devtools_pipe.py): a sweep page with many cases, long
failure reasons and a long host name, a comparison page and a fleet of 500
machines x 20 cases, from the result files report_test.py makes.

On screen, at 1,280 pixels and at 800, the page itself never scrolls
sideways, and no table or chart reaches out of its box; at 1,280 no table
scrolls inside its box either.

Needs Debian's chromium (scripts/install-deps.sh).
TARNE_REPORT_SCREENSHOTS=FOLDER keeps the screenshots.

usage: report_layout_test.py TARNE_HOST TARNE_MARK
"""
import base64
import json
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import report_test  # noqa: E402  (its fixtures: the sweep and the files made from it)
from devtools_pipe import Browser  # noqa: E402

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


class Layout(report_test.Report):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        wide = json.loads(json.dumps(cls.sweep))
        wide["host"] = LONG_HOST
        for case in wide["cases"]:
            for run in case["runs"]:
                if run["outcome"] != "ok":
                    run["detail"] = LONG_DETAIL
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
