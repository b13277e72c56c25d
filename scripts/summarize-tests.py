#!/usr/bin/env python3
"""The test command's closing summary, from what its stages recorded in the
build folder: per build the test cases passed, failed and skipped (counted
from each program's own output in ctest's LastTest.log, GoogleTest's case
lines and Python unittest's, not ctest's count of programs), the skips by
reason, the Windows tier and why, every retry of a Windows program, the fuzz
targets' executions, and everything that did not run, with its reason. Its
last line is

    tests: N passed, N failed, N skipped

the sum of the cases.

    summarize-tests.py BUILD_FOLDER

Reads BUILD_FOLDER/run-record (lines "windows-tier: TIER: WHY", "not-run:
WHAT: WHY" and "note: TEXT", written by the stages), the four builds'
Testing/Temporary/LastTest.log, documented-*.log and windows-zip.log (Python
unittest's verbose lines and NOT RUN lines) and fuzz/*.log."""

import collections
import glob
import os
import re
import sys

BUILDS = ("native", "asan", "linux-i386", "win32")
CASE_RESULT = re.compile(r"^\[ +(OK|FAILED|SKIPPED) +\] (\S+)(?: \(\d+ ms\))?$")
CASE_START = re.compile(r"^\[ RUN +\] (\S+)$")
UNITTEST_CASE = re.compile(r"^(\w+) \(([\w.]+)\) \.\.\. (ok|FAIL|ERROR|skipped '(.*)')$")
UNITTEST_RAN = re.compile(r"^Ran (\d+) tests? in ")
UNITTEST_END = re.compile(r"^(OK|FAILED)(?: \((.*)\))?$")
UNITTEST_FAILURE = re.compile(r"^(?:FAIL|ERROR): (\w+) \(([\w.]+)\)(.*)$")
# What scripts/wine/run.sh and tests/smoke/module_smoke.py say when they start a program again.
RETRY = re.compile(r"^(wine-run: emulator crash, try \d+ of \d+: .*|module_smoke: starting the module once more)$")


class Tally:
    def __init__(self):
        self.passed = 0
        self.failed = []  # names, with why where the output says it
        self.skipped = []  # (name, reason)
        self.retries = []

    def add(self, other):
        self.passed += other.passed
        self.failed += other.failed
        self.skipped += other.skipped
        self.retries += other.retries


def ctest_blocks(log):
    """(test name, its output's lines, ctest's verdict line) for each test in a LastTest.log."""
    blocks, name, output, lines = [], None, None, None
    for line in log.splitlines():
        started = re.match(r"^\d+/\d+ Testing: (\S+)$", line)
        if started:
            name, output, lines = started.group(1), False, []
        elif name is None:
            continue
        elif line == "Output:":
            output = True
        elif line == "<end of output>":
            output = None
        elif output and line != "-" * 58:
            lines.append(line)
        elif output is None and line.startswith("Test ") and not line.startswith("Test time"):
            blocks.append((name, lines, line))
            name = None
    if name is not None:
        blocks.append((name, lines, "Test did not end"))
    return blocks


def googletest_cases(test, lines, tally):
    """Counts the cases of GoogleTest's output; False when the output has none."""
    running, reason, seen = None, None, False
    for line in lines:
        start = CASE_START.match(line)
        result = CASE_RESULT.match(line)
        if start:
            if running:
                tally.failed.append("%s %s (ended without a result)" % (test, running))
            running, reason, seen = start.group(1), None, True
        elif result and result.group(2) == running:
            verdict = result.group(1)
            if verdict == "OK":
                tally.passed += 1
            elif verdict == "FAILED":
                tally.failed.append("%s %s" % (test, running))
            else:
                tally.skipped.append(("%s %s" % (test, running), " ".join(reason or []) or "no reason given"))
            running, reason = None, None
        elif running and re.search(r":\d+: Skipped$", line):
            reason = []
        elif running and reason is not None and line.strip():
            reason.append(line.strip())
    if running:
        tally.failed.append("%s %s (crashed: its output ends in the case)" % (test, running))
    return seen


def unittest_cases(test, lines, tally):
    """Counts Python unittest's cases, by name where it ran verbose; False when the output has none."""
    named, ran, end, failures = Tally(), None, None, []
    for line in lines:
        case = UNITTEST_CASE.match(line)
        failure = UNITTEST_FAILURE.match(line)
        if failure:
            failures.append("%s %s%s" % (test, failure.group(2), failure.group(3)))
        if case:
            # Python 3.11 names the case in the brackets too.
            where = case.group(2) if case.group(2).endswith("." + case.group(1)) else case.group(2) + "." + case.group(1)
            name = "%s %s" % (test, where)
            if case.group(3) == "ok":
                named.passed += 1
            elif case.group(4) is not None:
                named.skipped.append((name, case.group(4)))
            else:
                named.failed.append(name)
        elif UNITTEST_RAN.match(line):
            ran = int(UNITTEST_RAN.match(line).group(1))
        elif ran is not None and UNITTEST_END.match(line):
            end = UNITTEST_END.match(line)
    if ran is None:
        return False
    if named.passed + len(named.failed) + len(named.skipped) == ran:
        tally.add(named)
        return True
    # Quiet output counts only: unittest names neither the cases nor the reasons.
    counts = dict(part.split("=") for part in (end.group(2) or "").split(", ") if "=" in part) if end else {}
    failed = int(counts.get("failures", 0)) + int(counts.get("errors", 0))
    skipped = int(counts.get("skipped", 0))
    tally.passed += ran - failed - skipped
    # Its FAIL and ERROR lines name each failure (a subtest's with its parameters).
    tally.failed += failures if len(failures) == failed else ["%s (a case of %d)" % (test, ran)] * failed
    tally.skipped += [(test, "unittest printed no reason (not verbose)")] * skipped
    return True


def program_output(test, lines, tally):
    """The output of the program's last start: an earlier start that crashed the emulator left no result."""
    last = 0
    for index, line in enumerate(lines):
        if RETRY.match(line):
            tally.retries.append("%s: %s" % (test, line))
            last = index + 1
    return lines[last:]


# ctest's verdicts of a test that passed: "Pass Reason" where a pass or skip
# expression matched (a GoogleTest program whose every case was skipped).
PASSED = ("Test Passed.", "Test Pass Reason:")


def tally_log(text):
    tally = Tally()
    for test, lines, verdict in ctest_blocks(text):
        lines = program_output(test, lines, tally)
        cases = Tally()
        if not googletest_cases(test, lines, cases) and not unittest_cases(test, lines, cases):
            # A program of its own kind (a shell or Python check): one case.
            if verdict in PASSED:
                cases.passed += 1
        if verdict not in PASSED and not cases.failed:
            cases.failed.append("%s (%s)" % (test, verdict.rstrip(".").replace("Test ", "ctest: ", 1)))
        tally.add(cases)
    return tally


def read(path):
    """The file's text, or None where it is missing."""
    try:
        with open(path, errors="replace") as file:
            return file.read()
    except FileNotFoundError:
        return None


def record(build_folder):
    tier, not_run, notes, failed = None, [], [], []
    for line in (read(os.path.join(build_folder, "run-record")) or "").splitlines():
        key, _, value = line.partition(": ")
        if key == "windows-tier":
            tier = value
        elif key == "not-run":
            not_run.append(value)
        elif key == "note":
            notes.append(value)
        elif key == "failed":
            failed.append(value)
    return tier, not_run, notes, failed


# The build whose test cases a command run side by side counts; its failure
# is named already where one of them failed.
STREAM_BUILDS = {"ctest-native": "native", "ctest-asan": "asan", "ctest-linux-i386": "linux-i386",
                 "windows-tests": "win32"}


def fuzz_counts(build_folder):
    counts = []
    for path in sorted(glob.glob(os.path.join(build_folder, "fuzz", "*.log"))):
        found = re.search(r"^stat::number_of_executed_units: +(\d+)$", read(path), re.M)
        target = os.path.basename(path)[:-len(".log")]
        counts.append("%s %s executions" % (target, found.group(1)) if found else "%s: no count (it did not end)" % target)
    return counts


def unittest_log(text):
    """Python unittest's verbose cases in a log that is not ctest's (check_packages.py's runs)."""
    tally = Tally()
    unittest_cases("check_packages.py", text.splitlines(), tally)
    return tally


def not_run_lines(texts):
    return [line.strip() for text in texts for line in text.splitlines() if "NOT RUN" in line]


def summary(build_folder):
    tier, not_run, notes, failed_streams = record(build_folder)
    lines, total, skips = [], Tally(), collections.OrderedDict()
    failed_builds = set()
    ctest_texts = []
    for build in BUILDS:
        text = read(os.path.join(build_folder, build, "Testing", "Temporary", "LastTest.log"))
        if text is None:
            lines.append("%s: no test ran" % build)
            continue
        ctest_texts.append(text)
        tally = tally_log(text)
        lines.append("%s: %d passed, %d failed, %d skipped" % (build, tally.passed, len(tally.failed), len(tally.skipped)))
        for name, reason in tally.skipped:
            skips.setdefault(reason, collections.OrderedDict()).setdefault(build, []).append(name)
        total.add(tally)
        if tally.failed:
            failed_builds.add(build)
    other_texts = [read(path) for path in sorted(glob.glob(os.path.join(build_folder, "documented-*.log")))]
    zip_text = read(os.path.join(build_folder, "windows-zip.log"))
    packages = Tally()
    for text in other_texts + [zip_text]:
        if text:
            packages.add(unittest_log(text))
    if packages.passed or packages.failed or packages.skipped:
        lines.append("the packages' checks: %d passed, %d failed, %d skipped"
                     % (packages.passed, len(packages.failed), len(packages.skipped)))
        for name, reason in packages.skipped:
            skips.setdefault(reason, collections.OrderedDict()).setdefault("packages", []).append(name)
        total.add(packages)
    for stream in failed_streams:
        if STREAM_BUILDS.get(stream) not in failed_builds:
            total.failed.append("%s: its commands failed (build/%s.log)" % (stream, stream))
    lines.append("windows tier: %s" % (tier or "none: the Windows tests did not start"))
    for reason, by_build in skips.items():
        count = sum(len(names) for names in by_build.values())
        names = [name for group in by_build.values() for name in group]
        lines.append("skipped %d: %s (%s)" % (count, reason, ", ".join("%s %d" % (build, len(group)) for build, group in by_build.items())))
        if count <= 4:
            lines += ["  " + name for name in names]
    lines += ["FAILED: " + name for name in total.failed]
    lines += ["retried: " + retry for retry in total.retries] or ["retried: no program"]
    lines.append("fuzz: " + (", ".join(fuzz_counts(build_folder)) or "no target ran"))
    lines += ["NOT RUN: " + what for what in not_run]
    lines += [line for line in not_run_lines(ctest_texts + [t for t in other_texts + [zip_text] if t])]
    lines += ["note: " + note for note in notes]
    lines.append("tests: %d passed, %d failed, %d skipped" % (total.passed, len(total.failed), len(total.skipped)))
    return lines, bool(total.failed)


def main():
    lines, failed = summary(sys.argv[1])
    print("\n".join(lines))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
