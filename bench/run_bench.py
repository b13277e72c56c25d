#!/usr/bin/env python3
"""Bare timed loops against the module's own figures, as a Markdown table.

For each kernel and size the module runs for 10 s and its final MF or AV line
is read, and bench_loops times the bare loop right before and right after that
run (best of three each time, best of the two kept): on a shared machine whose
speed drifts, that brackets the module's own ten seconds. Where likwid-bench is installed, its load_sse figure for the
same buffer size stands beside the RAM SSE rows as an outside reference.

Usage: run_bench.py --build BUILD_DIR   (a native build with tarne_mark and bench_loops)
"""

import argparse
import os
import re
import shutil
import subprocess
import tempfile

DURATION = 10

# (test, instruction set, size in KB or None, unit); sizes as the module's K option takes them.
CASES = [
    ("CPU", "SSE", None, "MFLOP/s"),
    ("CPU", "SSE2", None, "MFLOP/s"),
    ("CACHE", "SSE", 4, "MFLOP/s"),
    ("CACHE", "SSE", 256, "MFLOP/s"),
    ("CACHE", "SSE", 4096, "MFLOP/s"),
    ("CACHE", "SSE2", 4, "MFLOP/s"),
    ("CACHE", "SSE2", 256, "MFLOP/s"),
    ("CACHE", "SSE2", 4096, "MFLOP/s"),
    ("RAM", "SSE", 16384, "MB/s"),
    ("RAM", "SSE", 1048576, "MB/s"),
    ("RAM", "SSE2", 16384, "MB/s"),
    ("RAM", "SSE2", 1048576, "MB/s"),
]

# The share of the bare figure that the module should reach.
TARGETS = {"CPU": 0.98, "CACHE": 0.98, "RAM": 0.97}


def marker_word(build):
    """The marker word this build was configured with."""
    with open(os.path.join(build, "CMakeCache.txt")) as cache:
        for line in cache:
            if line.startswith("TARNE_MARKER_WORD:"):
                return line.split("=", 1)[1].strip()
    return "HOSTRUN"


def bare_figure(build, test, instruction_set, kb):
    command = [os.path.join(build, "bench_loops"), test.lower(), instruction_set.lower(), str(kb or 0)]
    return float(subprocess.run(command, check=True, capture_output=True, text=True).stdout)


def module_figure(build, marker, test, instruction_set, kb):
    """The final MF or AV of a run, and whether the report holds a failure line."""
    key = "AV" if test == "RAM" else "MF"
    command = [os.path.join(build, "tarne_mark"), marker, test, instruction_set]
    command += ["K", str(kb)] if kb else []
    command += ["T", str(DURATION), "F", "r.txt"]
    with tempfile.TemporaryDirectory() as scratch:
        subprocess.run(command, cwd=scratch, check=True, timeout=DURATION * 10)
        # The module upper-cases the whole command line, the path included.
        with open(os.path.join(scratch, "R.TXT")) as report:
            lines = report.read().splitlines()
    values = [int(line[len(key) + 1:]) for line in lines if line.startswith(key + "=")]
    if not values:
        raise RuntimeError("no %s line in the report of %s" % (key, " ".join(command)))
    return float(values[-1]), "ERR=1" in lines


def likwid_figure(kb):
    """MB/s of likwid-bench load_sse on one thread over the same number of bytes."""
    command = ["likwid-bench", "-t", "load_sse", "-w", "S0:%dkB:1" % (kb * 1024 // 1000)]
    result = subprocess.run(command, capture_output=True, text=True, timeout=300)
    found = re.search(r"^MByte/s:\s+([0-9.]+)", result.stdout, re.MULTILINE)
    return float(found.group(1)) if found else None


def size_text(kb):
    if kb is None:
        return "-"
    return "%d MB" % (kb // 1024) if kb >= 1024 else "%d KB" % kb


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True, help="native build directory")
    build = os.path.abspath(parser.parse_args().build)
    marker = marker_word(build)
    have_likwid = shutil.which("likwid-bench") is not None

    rows = []
    for test, instruction_set, kb, unit in CASES:
        bare = bare_figure(build, test, instruction_set, kb)
        module, failed = module_figure(build, marker, test, instruction_set, kb)
        bare = max(bare, bare_figure(build, test, instruction_set, kb))
        reference = likwid_figure(kb) if have_likwid and test == "RAM" and instruction_set == "SSE" else None
        ratio = module / bare
        verdict = "met" if ratio >= TARGETS[test] else "below"
        rows.append("| %s %s | %s | %s | %.0f | %.0f%s | %.3f | %s (>= %.2f) | %s |" % (
            test, instruction_set, size_text(kb), unit, bare, module, " (ERR lines)" if failed else "", ratio,
            verdict, TARGETS[test], "%.0f" % reference if reference else "-"))
        print("  measured %s %s %s" % (test, instruction_set, size_text(kb)), flush=True)

    cpu = subprocess.run(["sh", "-c", "grep -m1 'model name' /proc/cpuinfo | cut -d: -f2"], capture_output=True,
                         text=True).stdout.strip()
    print()
    print("Processor: %s, %d cores. Module: one %d s run per row. Bare loop: best of six runs of about 1 s,"
          " three before and three after the module's run." % (cpu, os.cpu_count(), DURATION))
    print()
    print("| Kernel | Size | Unit | Bare loop | Module | Module / bare | Target | likwid-bench load_sse |")
    print("|---|---|---|---|---|---|---|---|")
    for row in rows:
        print(row)
    print()
    print("RAM: the bare figure is the read loop alone; the module's AV also counts the write phase that "
          "every sixth call makes.")
    if not have_likwid:
        print("likwid-bench is not installed here, so there is no outside reference.")


if __name__ == "__main__":
    main()
