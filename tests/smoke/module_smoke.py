#!/usr/bin/env python3
"""Starts the Windows module once under its emulator and checks its report.

A RAM run with SSE2 over 64 KB for 2 seconds: it allocates and fills a
working buffer, calibrates, moves through the write and read phases and
writes every kind of RAM result line, so one program start exercises the
platform layer, the driver and the report of the Windows build.

A module that ends with exit code 0 and no report refused to start up. Its
start-up depends on the platform only for its hidden window and its buffers,
and where 32-bit code is emulated Wine has been seen to refuse it once: such
a start is shown with Wine's errors and made once more, and a second refusal
fails the test. Any other ending is the module's own and is never retried.
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

TITLE = "VANTORIX TARNE_MARK1 v7.3 (x86-32)"
NOTICE = re.compile(r"[^%]+")
CPU = re.compile(r"CPU : .* \(0x[0-9A-F]{8}\)")
OS = re.compile(r"OS : \d+\.\d+\.\d+")
MEMORY = re.compile(r"MEMORY : (\d+) \(free (\d+)\)")
MAX_KB = 2**22 - 1
MEGABYTES = re.compile(r"MB=\d+\.\d\d")


def integer_line(key, line):
    match = re.fullmatch(key + r"=(\d+)", line)
    if not match or int(match.group(1)) <= 0:
        raise AssertionError(f"expected {key}=<positive integer>, found {line!r}")


def check(raw):
    if not raw.endswith(b"\r\n") or b"\n" in raw.replace(b"\r\n", b""):
        raise AssertionError("every line must end in CR LF")
    lines = raw.decode("ascii").split("\r\n")[:-1]
    expected_forms = [
        ("title", lambda l: l == TITLE),
        ("notice", lambda l: NOTICE.fullmatch(l)),
        ("empty", lambda l: l == ""),
        ("CPU", lambda l: CPU.fullmatch(l)),
        ("OS", lambda l: OS.fullmatch(l)),
        # The two figures are the system's own, so free may even exceed the
        # total (qemu-i386 truncates the host's memory size to 32 bits); the
        # module's shift of a 32-bit byte count bounds each to 2^22 - 1.
        ("MEMORY", lambda l: MEMORY.fullmatch(l)
            and all(int(kb) <= MAX_KB for kb in MEMORY.fullmatch(l).groups())),
        ("empty", lambda l: l == ""),
        ("[Params]", lambda l: l == "[Params]"),
        ("Mode=SSE2", lambda l: l == "Mode=SSE2"),
        ("MB", lambda l: MEGABYTES.fullmatch(l)),
    ]
    if len(lines) != len(expected_forms) + 4:
        raise AssertionError(f"expected {len(expected_forms) + 4} lines, found {len(lines)}: {lines!r}")
    for number, ((name, form), line) in enumerate(zip(expected_forms, lines), start=1):
        if not form(line):
            raise AssertionError(f"line {number}: expected {name}, found {line!r}")
    results = lines[len(expected_forms):]
    integer_line("RW", results[0])
    if not MEGABYTES.fullmatch(results[1]):
        raise AssertionError(f"expected the second MB line, found {results[1]!r}")
    integer_line("RO", results[2])
    integer_line("AV", results[3])


# Lines that qemu-i386 makes Wine print by the hundred, for every program.
EMULATOR_NOISE = re.compile(r"err:seh:segv_handler Got unexpected trap")


def wine_errors(stderr):
    return "\n".join(line for line in stderr.splitlines() if not EMULATOR_NOISE.search(line)) or "(none)"


def start_module(command):
    """The report's bytes, or None when the module refused to start up."""
    # Wine's own errors are kept, so that a refusal says what Wine refused.
    environment = dict(os.environ, WINEDEBUG="err+all")
    with tempfile.TemporaryDirectory() as scratch:
        finished = subprocess.run(command, cwd=scratch, env=environment, stderr=subprocess.PIPE,
                                  text=True, errors="replace", timeout=1800)
        # The Windows build upper-cases the whole line, the path included.
        path = os.path.join(scratch, "SMOKE.TXT")
        if finished.returncode == 0 and not os.path.exists(path):
            print("module_smoke: the module refused to start up (exit code 0, no report); Wine's errors:\n"
                  + wine_errors(finished.stderr))
            return None
        if finished.returncode != 0:
            raise AssertionError(f"exit code {finished.returncode}; Wine's errors:\n{wine_errors(finished.stderr)}")
        with open(path, "rb") as report:
            return report.read()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--emulator", nargs="*", default=[])
    parser.add_argument("--marker", required=True)
    parser.add_argument("module")
    args = parser.parse_args()
    command = args.emulator + [os.path.abspath(args.module), args.marker, "RAM", "SSE2", "K", "64", "T", "2", "F", "smoke.txt"]
    raw = start_module(command)
    if raw is None:
        print("module_smoke: starting the module once more")
        raw = start_module(command)
        if raw is None:
            raise AssertionError("the module refused to start up twice")
    check(raw)
    print("module_smoke: report of RAM SSE2 K 64 T 2 checked line by line")


if __name__ == "__main__":
    try:
        main()
    except (AssertionError, OSError, subprocess.SubprocessError) as failure:
        print(f"module_smoke: FAILED: {failure}", file=sys.stderr)
        sys.exit(1)
