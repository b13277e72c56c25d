#!/usr/bin/env python3
"""Checks tarne_latency's timed loop, chaseLoop, in the machine code of a built program.

As check_timed_loops.py does for the module's loops, with its disassembly and
matching: the loop must be exactly chaseLoadsPerIteration loads, each of the
next line's address at offset 0 of the pointer register into that same
register, then the counter's decrement and the branch back, on a 16-byte
boundary, and nothing else in the loop. The count of loads is read from the
header that declares it, so the loop and the count of loads reckoned from it
cannot part.

Usage: check_chase_loop.py --objdump OBJDUMP --header latency/chase_loop.h PROGRAM
"""

import argparse
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_timed_loops as loops  # noqa: E402


def declared_loads(header):
    with open(header, encoding="utf-8") as source:
        found = re.findall(r"constexpr int32_t chaseLoadsPerIteration = (\d+);", source.read())
    if len(found) != 1:
        raise SystemExit("check_chase_loop: %s declares chaseLoadsPerIteration %d times" % (header, len(found)))
    return int(found[0])


def expected_loop(loads):
    body = [loops.ins("mov", loops.Mem(0, "p"), loops.Gp("p")) for _ in range(loads)]
    return dict(lead_in=[], body=body + loops.loop_control(), after=[], aligned_lead_in=False, **{"3dnow": False})


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--objdump", required=True, help="objdump that reads the program's format")
    parser.add_argument("--header", required=True, help="the header that declares chaseLoadsPerIteration")
    parser.add_argument("program", help="the built tarne_latency")
    arguments = parser.parse_args()

    loads = declared_loads(arguments.header)
    functions = loops.disassemble(arguments.objdump, arguments.program)
    found = functions.get("chaseLoop", []) + functions.get("_chaseLoop", [])
    try:
        if len(found) != 1:
            raise loops.Mismatch("the function is present %d times, once expected" % len(found))
        loops.check_loop(found[0], expected_loop(loads))
    except loops.Mismatch as error:
        print("FAIL chaseLoop: %s" % error)
        return 1
    print("ok   chaseLoop: %d dependent loads an iteration" % loads)
    return 0


if __name__ == "__main__":
    sys.exit(main())
