#!/usr/bin/env python3
"""What a report page costs a browser: each page's size, and the time headless
Chromium takes from navigating to it to its load event and to its first paint
of content (laid out by then), on the page's own clock, and to open what the
page folds away (the fleet's table of every machine) and lay that out, read
over the DevTools protocol. Each page is
loaded beside an empty page in the same round, in a shuffled order, so that
the machine's drift falls on both alike. Pages: the layout test's wide sweep
and comparison, and fleets of 50, 200 and 500 machines x 20 cases. Prints a
Markdown table of the medians (and ranges) of the differences from the
empty page, and the empty page's own times.

usage: bench/report_pages.py TARNE_HOST TARNE_MARK [ROUNDS]
"""
import os
import random
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "host_tool"))
import report_layout_test  # noqa: E402  (sys.argv[1:3] are its TARNE_HOST and TARNE_MARK)
import report_test  # noqa: E402

ROUNDS = int(sys.argv[3]) if len(sys.argv) > 3 else 7


def pages(layout):
    """{name: file}: the layout test's pages and fleets of 50, 200 and 500."""
    made = layout.pages()
    found = {"sweep": made["sweep"], "comparison": made["comparison"]}
    for machines in (50, 200):
        folder = layout.file("fleet%d" % machines)
        layout.fleet_files(folder, ["m%03d" % i for i in range(machines)], slow={"m007"}, failed={"m025"})
        found["fleet of %d" % machines] = layout.file("fleet%d.html" % machines)
        layout.tool(["report", folder, "-o", found["fleet of %d" % machines]], 0)
    found["fleet of 500"] = made["fleet of 500"]
    empty = layout.file("empty.html")
    with open(empty, "w") as file:
        file.write("<!DOCTYPE html><title>empty</title><p>.</p>")  # a paint to time
    found["empty"] = empty
    return found


# The page's own clock, from the navigation's start: its load event's end, and
# its first paint of content, which its layout precedes.
TIMING = ("(() => { const paint = performance.getEntriesByName('first-contentful-paint');"
          " return paint.length ? [performance.getEntriesByType('navigation')[0].loadEventEnd / 1000,"
          " paint[0].startTime / 1000] : null; })()")


def measure(browser, path):
    """(seconds to the load event, to the first paint, to open what the page
    folds away and lay it out) of one load, from a blank page: leaving a
    large page costs time, and that would fall on the load after it."""
    browser.open("about:blank", 1280)
    browser.open(report_test.file_url(path), 1280)
    deadline = time.monotonic() + 10
    while not (timing := browser.value(TIMING)):
        if time.monotonic() > deadline:
            raise AssertionError("no first paint of %s in 10 s" % path)
        time.sleep(0.005)
    started = time.monotonic()
    browser.value("document.querySelectorAll('details').forEach(d => d.open = true),"
                  " document.documentElement.scrollWidth")
    return timing[0], timing[1], time.monotonic() - started


def main():
    layout_class = report_layout_test.Layout
    layout_class.setUpClass()
    try:
        layout = layout_class("test_screen_widths")
        files = pages(layout)
        names = [name for name in files if name != "empty"]
        differences = {name: [] for name in names}
        empty = []
        shuffle = random.Random(1)
        measure(layout.browser, files["empty"])  # the first load of all warms the browser
        for _ in range(ROUNDS):
            for name in shuffle.sample(names, len(names)):
                pair = [("empty", files["empty"]), (name, files[name])]
                shuffle.shuffle(pair)
                seen = {which: measure(layout.browser, path) for which, path in pair}
                differences[name].append([a - b for a, b in zip(seen[name], seen["empty"])])
                empty.append(seen["empty"])
        print("| page | bytes | to load event, ms | to first paint, ms | opening the folded table, ms |")
        print("|---|---:|---:|---:|---:|")
        for name in names:
            columns = []
            for index in range(3):
                values = sorted(1000 * d[index] for d in differences[name])
                columns.append("%.0f (%.0f to %.0f)" % (statistics.median(values), values[0], values[-1]))
            print("| %s | %d | %s |" % (name, os.path.getsize(files[name]), " | ".join(columns)))
        print("\n%d rounds, each page beside an empty page; medians (and ranges) of the differences. The empty"
              " page itself (median): %s ms." % (ROUNDS, " / ".join(
                  "%.0f" % (1000 * statistics.median(e[index] for e in empty)) for index in range(3))))
    finally:
        layout_class.tearDownClass()


if __name__ == "__main__":
    main()
