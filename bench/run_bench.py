#!/usr/bin/env python3
"""The module against its bare timed loops, measured side by side, and the
share of its instructions that run inside the timed loops, as Markdown.

Ratios: for each kernel and size, ROUNDS rounds of one module run and one
bare run of the same length (bench_loops runs the timed loops as a run calls
them: the same calibration, work per call and RAM mix of write phases and read
passes), module first in even rounds and bare first in odd ones, so that a
machine whose speed drifts weighs on both alike. Per row: the median of the
per-round ratios with their minimum and maximum, and the coefficient of
variation of each side's figures over the rounds.

Instruction shares: the module under valgrind's callgrind for T 10 s per mode
(3DNow! is out of valgrind's reach), and the share of all its executed
instructions whose address lies inside a timed loop (from the loop's first
instruction to its closing branch; for the RAM read, the pass loop around it).

Copies (--copies 1,2): the machine's aggregate against its bare loops', for
CPU SSE2, CACHE SSE 64 KB and RAM SSE2 16 MB and 1 GB. Per count k and round,
one tarne_host run of k module copies at once (its figure: the sum of the
copies' final figures) and k bare loops at once, each pinned before it runs to
the core tarne_host gave the copy of the same number; the two sides
interleaved as above, one second each (5 s at 1 GB, where a copy's set-up
takes seconds): this machine's speed swings by a factor of two within
seconds, and short rounds side by side see the same swing, so that their
ratios vary far less than either side. The rounds go on
until the median's distribution-free interval lies wholly on one side of the
target, looked at after 9 rounds and then each time the count has grown by
half, up to 200: at most nine looks of a 99.5 % interval, so that by
Bonferroni's bound the chance that any look gives a false verdict stays under
5 %. A quiet row stops at the first look, a noisy one takes as many rounds as
its noise needs. Per row: the rounds run, the median, minimum and maximum of
the per-round ratios of aggregate to aggregate, the median's interval, and the
lowest overlap of the module's copies (the share of the longest copy's time
during which every copy ran); the verdict is "met" or "below" where the
interval decides it and "undecided" where 200 rounds did not. The
instruction shares are not measured in this form.

Usage: run_bench.py --build BUILD_DIR [--rounds N] [--max-rounds N] [--seconds S] [--no-callgrind] [--quick]
                    [--copies LIST]

--quick is the short form the test command runs, so that the bench cannot
break unseen: one round of one second per side for each test and
instruction set once, and one mode under callgrind for two seconds.
"""

import argparse
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "machine_code"))
import check_timed_loops  # noqa: E402  (its disassembly, for the loop addresses)
from median_interval import looks, median_interval  # noqa: E402

# (test, instruction set, size in KB or None); sizes as the module's K option takes them.
CASES = [
    ("CPU", "SSE", None),
    ("CPU", "SSE2", None),
    ("CACHE", "SSE", 4),
    ("CACHE", "SSE", 256),
    ("CACHE", "SSE", 4096),
    ("CACHE", "SSE2", 4),
    ("CACHE", "SSE2", 256),
    ("CACHE", "SSE2", 4096),
    ("RAM", "SSE", 16384),
    ("RAM", "SSE", 1048576),
    ("RAM", "SSE2", 16384),
    ("RAM", "SSE2", 1048576),
]

# The share of the bare figure that the module should reach.
TARGETS = {"CPU": 0.98, "CACHE": 0.98, "RAM": 0.97}

# Copies: the cases with the length of their runs in seconds. 1 GB runs for 5 s: a copy's set-up (allocating
# and first writing its gigabyte) takes seconds, and with a 1 s step the copies' steps would mostly meet the
# other copies' set-up rather than their loops.
COPIES_CASES = [("CPU", "SSE2", None, 1), ("CACHE", "SSE", 64, 1), ("RAM", "SSE2", 16384, 1),
                ("RAM", "SSE2", 1048576, 5)]
QUICK_COPIES_CASES = [("CACHE", "SSE", 64, 1), ("RAM", "SSE2", 16384, 1)]
# The share of the bare loops' aggregate that the copies' aggregate should reach.
COPIES_TARGET = 0.97
# The copies' sequential rounds: the first and last look, and the interval's confidence at each look.
COPIES_FIRST_LOOK = 9
COPIES_LAST_LOOK = 200
COPIES_CONFIDENCE = 0.995

# Modes under callgrind, with the size each runs at.
CALLGRIND_MODES = [("CPU", "SSE", None), ("CPU", "SSE2", None), ("CACHE", "SSE", 256), ("CACHE", "SSE2", 256),
                   ("RAM", "SSE", 16384), ("RAM", "SSE2", 16384)]
# The short form: the first case of each test and instruction set, and one profiled mode.
QUICK_CASES = [("CPU", "SSE", None), ("CPU", "SSE2", None), ("CACHE", "SSE", 4), ("CACHE", "SSE2", 4),
               ("RAM", "SSE", 16384), ("RAM", "SSE2", 16384)]
QUICK_CALLGRIND_MODES = CALLGRIND_MODES[:1]
LOOP_FUNCTIONS = {"CPU": "cpuLoop", "CACHE": "cacheLoop", "RAM": ("ramWrite", "ramRead")}


def marker_word(build):
    """The marker word this build was configured with."""
    with open(os.path.join(build, "CMakeCache.txt")) as cache:
        for line in cache:
            if line.startswith("TARNE_MARKER_WORD:"):
                return line.split("=", 1)[1].strip()
    return "HOSTRUN"


def module_command(build, marker, test, instruction_set, kb, seconds):
    command = [os.path.join(build, "tarne_mark"), marker, test, instruction_set]
    command += ["K", str(kb)] if kb else []
    # Upper case already: the Windows build upper-cases the path, the Linux ones keep it.
    return command + ["T", str(seconds), "F", "REPORT.TXT"]


def module_figure(build, marker, test, instruction_set, kb, seconds):
    """The final MF or AV of a run; a report with a failure line voids the bench."""
    key = "AV" if test == "RAM" else "MF"
    command = module_command(build, marker, test, instruction_set, kb, seconds)
    with tempfile.TemporaryDirectory() as scratch:
        subprocess.run(command, cwd=scratch, check=True, timeout=seconds * 20 + 60)
        with open(os.path.join(scratch, "REPORT.TXT")) as report:
            lines = report.read().splitlines()
    if "ERR=1" in lines:
        raise RuntimeError("failure line in the report of %s" % " ".join(command))
    values = [int(line[len(key) + 1:]) for line in lines if line.startswith(key + "=")]
    if not values:
        raise RuntimeError("no %s line in the report of %s" % (key, " ".join(command)))
    return float(values[-1])


def bare_figure(build, test, instruction_set, kb, seconds):
    command = [os.path.join(build, "bench_loops"), test.lower(), instruction_set.lower(), str(kb or 0),
               str(seconds)]
    return float(subprocess.run(command, check=True, capture_output=True, text=True).stdout)


def host_aggregate(build, test, instruction_set, kb, seconds, copies):
    """One tarne_host run of `copies` module copies at once: its figure, the copies' cores and its overlap."""
    with tempfile.TemporaryDirectory() as scratch:
        results = os.path.join(scratch, "run.json")
        command = [os.path.join(build, "tarne_host"), "run", "--tests", test.lower(), "--sets",
                   instruction_set.lower(), "--seconds", str(seconds), "--repetitions", "1", "--copies", str(copies),
                   "--json", results]
        command += ["--sizes", "%dK" % kb] if kb else []
        done = subprocess.run(command, cwd=scratch, capture_output=True, text=True, timeout=seconds * 20 + 120)
        if done.returncode != 0:
            raise RuntimeError("%s exited with %d:\n%s" % (" ".join(command), done.returncode, done.stderr))
        with open(results) as file:
            run = json.load(file)["cases"][0]["runs"][0]
    if run["outcome"] != "ok":
        raise RuntimeError("%s: %s %s" % (" ".join(command), run["outcome"], run["detail"]))
    return float(run["final"]), [copy["core"] for copy in run["copies"]], run["overlap"]


def bare_aggregate(build, test, instruction_set, kb, seconds, cores):
    """The sum of the figures of one bare loop per core, all started together, each pinned before it runs
    (a core of None: not pinned, as tarne_host leaves a single copy)."""
    command = [os.path.join(build, "bench_loops"), test.lower(), instruction_set.lower(), str(kb or 0), str(seconds)]
    loops = [subprocess.Popen(command, stdout=subprocess.PIPE, text=True,
                              preexec_fn=None if core is None else lambda core=core: os.sched_setaffinity(0, {core}))
             for core in cores]
    outputs = [loop.communicate(timeout=seconds * 20 + 60)[0] for loop in loops]
    if any(loop.returncode != 0 for loop in loops):
        raise RuntimeError("a bare loop failed: %s" % " ".join(command))
    return sum(float(output) for output in outputs)


def copies_verdict(interval):
    """Met or below where the median's interval lies wholly on one side of the target."""
    if interval is None or interval[0] < COPIES_TARGET <= interval[1]:
        return "undecided"
    return "met" if interval[0] >= COPIES_TARGET else "below"


def copies_rows(build, cases, counts, first_look, last_look, seconds=None):
    """The copies table's rows; `seconds`, where given, instead of each case's own length."""
    rows = []
    for test, instruction_set, kb, case_seconds in cases:
        seconds_here = seconds or case_seconds
        for copies in counts:
            module, bare, ratios, overlaps = [], [], [], []
            for look in looks(first_look, last_look):
                while len(ratios) < look:
                    # The bare loops take the cores the module's copies were given, so round 0 starts with
                    # the module.
                    if len(ratios) % 2 == 0:
                        m, cores, overlap = host_aggregate(build, test, instruction_set, kb, seconds_here, copies)
                        b = bare_aggregate(build, test, instruction_set, kb, seconds_here, cores)
                    else:
                        b = bare_aggregate(build, test, instruction_set, kb, seconds_here, cores)
                        m, cores, overlap = host_aggregate(build, test, instruction_set, kb, seconds_here, copies)
                    module.append(m)
                    bare.append(b)
                    ratios.append(m / b)
                    overlaps.append(overlap)
                interval = median_interval(ratios, COPIES_CONFIDENCE)
                if copies_verdict(interval) != "undecided":
                    break
            cores_text = ",".join("-" if core is None else str(core) for core in cores)
            interval_text = "-" if interval is None else "%.3f-%.3f" % interval[:2]
            rows.append("| %s %s | %s | %d | %s | %d | %d | %.0f | %.0f | %.3f | %.3f | %.3f | %s | %.3f "
                        "| %s (>= %.2f) |"
                        % (test, instruction_set, size_text(kb), copies, cores_text, seconds_here, len(ratios),
                           statistics.median(module), statistics.median(bare), statistics.median(ratios),
                           min(ratios), max(ratios), interval_text, min(overlaps), copies_verdict(interval),
                           COPIES_TARGET))
            print("  measured %s %s %s x%d in %d rounds" % (test, instruction_set, size_text(kb), copies,
                                                           len(ratios)), file=sys.stderr, flush=True)
    return rows


def processor_name():
    return subprocess.run(["sh", "-c", "grep -m1 'model name' /proc/cpuinfo | cut -d: -f2"], capture_output=True,
                          text=True).stdout.strip()


def processor_line(arguments, what):
    print("Processor: %s, %d cores. %d interleaved rounds of %s per row."
          % (processor_name(), os.cpu_count(), arguments.rounds, what))
    print()


def variation(values):
    """The sample coefficient of variation in per cent, as tarne_host reports it; None below two values."""
    if len(values) < 2:
        return None
    return 100.0 * statistics.stdev(values) / statistics.mean(values)


def percent_text(value):
    return "-" if value is None else "%.1f" % value


def spread_verdict(module, bare):
    """Whether the module's CV stays within half a point of the bare loop's."""
    if module is None or bare is None:
        return "-"
    return "met" if module - bare <= 0.5 else "below"


def size_text(kb):
    if kb is None:
        return "-"
    return "%d MB" % (kb // 1024) if kb >= 1024 else "%d KB" % kb


def ratio_rows(build, marker, cases, rounds, seconds):
    rows = []
    for test, instruction_set, kb in cases:
        module, bare, ratios = [], [], []
        for round_number in range(rounds):
            if round_number % 2 == 0:
                m = module_figure(build, marker, test, instruction_set, kb, seconds)
                b = bare_figure(build, test, instruction_set, kb, seconds)
            else:
                b = bare_figure(build, test, instruction_set, kb, seconds)
                m = module_figure(build, marker, test, instruction_set, kb, seconds)
            module.append(m)
            bare.append(b)
            ratios.append(m / b)
        median = statistics.median(ratios)
        verdict = "met" if median >= TARGETS[test] else "below"
        rows.append("| %s %s | %s | %.0f | %.0f | %.3f | %.3f | %.3f | %s | %s | %s (>= %.2f) | %s |" % (
            test, instruction_set, size_text(kb), statistics.median(module), statistics.median(bare), median,
            min(ratios), max(ratios), percent_text(variation(module)), percent_text(variation(bare)), verdict,
            TARGETS[test], spread_verdict(variation(module), variation(bare))))
        print("  measured %s %s %s" % (test, instruction_set, size_text(kb)), file=sys.stderr, flush=True)
    return rows


def loop_ranges(module, test, instruction_set):
    """(first, last) addresses of the timed loops of one mode, as the file has them."""
    names = LOOP_FUNCTIONS[test]
    names = names if isinstance(names, tuple) else (names,)
    functions = check_timed_loops.disassemble("objdump", module)
    suffix = instruction_set.capitalize()
    ranges = {}
    for name in names:
        code = functions[name + suffix][0]
        branches = [i for i in code if i.mnemonic in ("jne", "jnz") and
                    int(i.operands[0].split()[0], 16) <= i.address]
        first = min(int(i.operands[0].split()[0], 16) for i in branches)
        last = max(i.address for i in branches)
        ranges[name + suffix] = (code[0].address, first, last)
    return ranges


def callgrind_costs(path):
    """Total instructions, and instructions per address for each function."""
    names, costs, total = {}, {}, None
    function, address, skip_next = None, 0, False
    with open(path) as profile:
        for line in profile:
            line = line.rstrip("\n")
            # Names are compressed: "(id) name" where first seen, in fn= or cfn= lines; "(id)" after.
            if line.startswith("fn=") or line.startswith("cfn="):
                found = re.match(r"c?fn=\((\d+)\)(?: (.*))?", line)
                if found and found.group(2):
                    names[found.group(1)] = found.group(2)
                if line.startswith("fn="):
                    function = names[found.group(1)] if found else line[3:]
                continue
            if line.startswith("calls="):
                skip_next = True
                continue
            if line.startswith("summary:") or line.startswith("totals:"):
                total = int(line.split()[1])
                continue
            found = re.match(r"^(0x[0-9a-f]+|[+-]\d+|\*)\s+(\d+)", line)
            if not found:
                continue
            position = found.group(1)
            if position.startswith("0x"):
                address = int(position, 16)
            elif position != "*":
                address += int(position)
            if skip_next:
                skip_next = False
                continue
            per_function = costs.setdefault(function, {})
            per_function[address] = per_function.get(address, 0) + int(found.group(2))
    return total, costs


def callgrind_rows(build, marker, modes, seconds):
    module = os.path.join(build, "tarne_mark")
    rows = []
    for test, instruction_set, kb in modes:
        with tempfile.TemporaryDirectory() as scratch:
            out = os.path.join(scratch, "callgrind.out")
            command = ["valgrind", "--tool=callgrind", "--dump-instr=yes", "--dump-line=no",
                       "--callgrind-out-file=" + out] + module_command(build, marker, test, instruction_set, kb, seconds)
            subprocess.run(command, cwd=scratch, check=True, capture_output=True, timeout=600)
            total, costs = callgrind_costs(out)
        inside = 0
        for name, (entry, first, last) in loop_ranges(module, test, instruction_set).items():
            executed = costs.get(name, {})
            if not executed:
                raise RuntimeError("callgrind saw nothing of %s" % name)
            # The function's entry is executed first of all its instructions: the load offset.
            offset = min(executed) - entry
            inside += sum(cost for address, cost in executed.items() if first <= address - offset <= last)
        rows.append("| %s %s | %s | %d | %d | %.3f %% |" % (test, instruction_set, size_text(kb), total, inside,
                                                           100.0 * inside / total))
        print("  profiled %s %s" % (test, instruction_set), file=sys.stderr, flush=True)
    return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True, help="native build directory")
    parser.add_argument("--rounds", type=int,
                        help="rounds per row (default 5); with --copies, the first look (default %d)"
                        % COPIES_FIRST_LOOK)
    parser.add_argument("--max-rounds", type=int, default=COPIES_LAST_LOOK,
                        help="with --copies, the last look (default %d)" % COPIES_LAST_LOOK)
    parser.add_argument("--seconds", type=int,
                        help="length of each module and bare run (default 5; with --copies, each case's own: "
                        "1 s, for 1 GB 5 s)")
    parser.add_argument("--no-callgrind", action="store_true")
    parser.add_argument("--quick", action="store_true", help="the short form: one 1 s round per test and set")
    parser.add_argument("--copies", help="counts of copies at once, such as 1,2: the copies table instead")
    arguments = parser.parse_args()
    build = os.path.abspath(arguments.build)
    marker = marker_word(build)
    cases, modes, profile_seconds = CASES, CALLGRIND_MODES, 10
    if arguments.quick:
        cases, modes, profile_seconds = QUICK_CASES, QUICK_CALLGRIND_MODES, 2
        arguments.rounds, arguments.max_rounds, arguments.seconds = 1, 1, 1

    if arguments.copies:
        counts = [int(count) for count in arguments.copies.split(",")]
        first_look = arguments.rounds or COPIES_FIRST_LOOK
        rows = copies_rows(build, QUICK_COPIES_CASES if arguments.quick else COPIES_CASES, counts,
                           first_look, arguments.max_rounds, arguments.seconds)
        print("Processor: %s, %d cores. Per row, interleaved rounds of one tarne_host run of the module's "
              "copies and one of as many bare loops, each as long as the row says, from %d rounds on until the "
              "median's %.1f %% interval decides the target or %d rounds have run."
              % (processor_name(), os.cpu_count(), min(first_look, arguments.max_rounds), 100 * COPIES_CONFIDENCE,
                 arguments.max_rounds))
        print()
        print("| Kernel | Size | Copies | Cores | Seconds | Rounds | Module aggregate (median) "
              "| Bare aggregate (median) | Ratio median | Ratio min | Ratio max | Median's interval | Lowest overlap "
              "| Ratio target |")
        print("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|")
        for row in rows:
            print(row)
        return

    arguments.rounds = arguments.rounds or 5
    arguments.seconds = arguments.seconds or 5
    rows = ratio_rows(build, marker, cases, arguments.rounds, arguments.seconds)
    profile = []
    if not arguments.no_callgrind and shutil.which("valgrind"):
        profile = callgrind_rows(build, marker, modes, profile_seconds)

    processor_line(arguments, "one %d s module run and one %d s bare run" % (arguments.seconds, arguments.seconds))
    print("| Kernel | Size | Module (median) | Bare (median) | Ratio median | Ratio min | Ratio max "
          "| CV module % | CV bare % | Ratio target | Spread target (<= bare + 0.5) |")
    print("|---|---|---|---|---|---|---|---|---|---|---|")
    for row in rows:
        print(row)
    if profile:
        print()
        print("Instructions under callgrind, T %d:" % profile_seconds)
        print()
        print("| Mode | Size | All instructions | Inside the timed loops | Share |")
        print("|---|---|---|---|---|")
        for row in profile:
            print(row)


if __name__ == "__main__":
    main()
