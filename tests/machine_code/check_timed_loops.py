#!/usr/bin/env python3
"""Checks the nine timed loops in the machine code of a built module.

The loops are GCC inline asm, but a changed macro, a compiler that pads or
reorders around them, or a build that drops an attribute would still change
what the processor runs without any result changing. So this disassembles the
module and compares every loop with the sequence built below, instruction by
instruction: mnemonics, vector registers, displacements, and one general
register for each role (pointer, counter), which may differ between builds
but must stay the same throughout a loop. Each kernel's whole vector block
is checked, not only its loop: the loads before it, the stores after it, and
for RAM the write check and both folds that decide whether memory is intact.
It also checks the 16-byte code alignment of the loops and of the sequences
that lead into them, that each 3DNow! block lies between two FEMMS, and that
the 3DNow! functions hold no SSE instruction.

Usage: check_timed_loops.py --objdump OBJDUMP MODULE
"""

import argparse
import re
import subprocess
import sys

# What tells the three instruction sets apart in the loops.
SETS = {
    "Sse": dict(reg="%xmm", vec=16, move="movaps", mul="mulps", add="addps", sub="subps"),
    "Sse2": dict(reg="%xmm", vec=16, move="movapd", mul="mulpd", add="addpd", sub="subpd"),
    "3dnow": dict(reg="%mm", vec=8, move="movq", mul="pfmul", add="pfadd", sub="pfsub"),
}


# --- Expected operands -------------------------------------------------------

class Mem:
    """A memory operand: displacement from the general register of a role."""

    def __init__(self, disp, role):
        self.disp = disp
        self.role = role

    def __str__(self):
        return "%#x(<%s>)" % (self.disp, self.role)


class Gp:
    """A general register playing a role (pointer, counter)."""

    def __init__(self, role):
        self.role = role

    def __str__(self):
        return "<%s>" % self.role


class AnySource:
    """A source the compiler chooses (a spilled argument)."""

    def __str__(self):
        return "<any>"


class Target:
    """The branch target: the address of a named point in the function."""

    def __init__(self, point):
        self.point = point

    def __str__(self):
        return "<%s>" % self.point


def ins(mnemonic, *operands):
    return (mnemonic, list(operands))


def vector(s, k):
    return "%s%d" % (s["reg"], k)


# --- Expected sequences, per kind of loop ------------------------------------
# AT&T order: source first, destination last.

def loop_control(step=None):
    control = [] if step is None else [ins("add", "$%#x" % step, Gp("p"))]
    return control + [ins("dec", Gp("count")), ins("jne", Target("loop"))]


def cpu_loop(s):
    row = s["vec"]
    lead_in = [ins(s["move"], Mem(0, "scratch"), vector(s, 0))]
    lead_in += [ins(s["move"], vector(s, 0), vector(s, k)) for k in (1, 2, 3)]
    lead_in += [ins(s["move"], Mem(k * row, "scratch"), vector(s, 3 + k)) for k in (1, 2, 3, 4)]
    half = []
    for op, source in ((s["mul"], 4), (s["mul"], 5), (s["add"], 6), (s["add"], 7)):
        half += [ins(op, vector(s, source), vector(s, acc)) for acc in range(4)]
    write_back = [ins(s["move"], vector(s, k), Mem(k * row, "scratch")) for k in range(4)]
    return dict(lead_in=lead_in, body=half + half + loop_control(), after=write_back, aligned_lead_in=False)


def cache_loop(s):
    vec = s["vec"]
    section = 8 * vec
    lead_in = [ins(s["move"], Mem(k * vec, "operands"), vector(s, k)) for k in range(8)]
    body = []
    for sec, op in enumerate((s["mul"], s["mul"], s["add"], s["add"])):
        body += [ins(op, Mem(sec * section + i * vec, "group"), vector(s, i)) for i in range(8)]
    write_back = [ins(s["move"], vector(s, k), Mem(k * vec, "out")) for k in range(8)]
    return dict(lead_in=lead_in, body=body + loop_control(), after=write_back, aligned_lead_in=False)


def ram_fold(s):
    """ADD register 0, register k for k = 1..7, then the scratch <- register 0."""
    fold = [ins(s["add"], vector(s, k), vector(s, 0)) for k in range(1, 8)]
    return fold + [ins(s["move"], vector(s, 0), Mem(0, "scratch"))]


def ram_write_loop(s):
    vec = s["vec"]
    window_load = [ins(s["move"], Mem(k * vec, "window"), vector(s, k)) for k in range(8)]
    body = [ins(s["move"], vector(s, k), Mem(k * vec, "p")) for k in range(8)]
    # The write check: the first copy read back, minus the window, folded.
    check = [ins("mov", AnySource(), Gp("p"))]
    check += [ins(s["move"], Mem(k * vec, "p"), vector(s, k)) for k in range(8)]
    check += [ins(s["sub"], Mem(k * vec, "window"), vector(s, k)) for k in range(8)]
    return dict(lead_in=window_load, body=body + loop_control(8 * vec), after=check + ram_fold(s),
                aligned_lead_in=True)


def ram_read_loop(s):
    vec = s["vec"]
    set_up = [ins(s["move"], Mem(0, "scratch"), vector(s, 0))]
    set_up += [ins(s["move"], vector(s, 0), vector(s, k)) for k in range(1, 8)]
    # Each pass restarts the pointer and the counter: the outer loop's target.
    pass_start = [ins("mov", AnySource(), Gp("p")), ins("mov", AnySource(), Gp("count"))]
    body = [ins(s["add"], Mem(k * vec, "p"), vector(s, k)) for k in range(8)]
    body += [ins(s["sub"], Mem(8 * vec + k * vec, "p"), vector(s, k)) for k in range(8)]
    next_pass = [ins("dec", Gp("passes")), ins("jne", Target("pass"))]
    return dict(lead_in=set_up + pass_start, pass_offset=len(set_up), body=body + loop_control(16 * vec),
                after=next_pass + ram_fold(s), aligned_lead_in=True)


def expected_loops():
    loops = {}
    for name, s in SETS.items():
        loops["cpuLoop" + name] = cpu_loop(s)
        loops["cacheLoop" + name] = cache_loop(s)
        loops["ramWrite" + name] = ram_write_loop(s)
        loops["ramRead" + name] = ram_read_loop(s)
    for name, loop in loops.items():
        loop["3dnow"] = name.endswith("3dnow")
    return loops


# --- Disassembly -------------------------------------------------------------

FUNCTION_LINE = re.compile(r"^([0-9a-f]+) <([^>]+)>:$")
INSTRUCTION_LINE = re.compile(r"^\s*([0-9a-f]+):\s+(.*)$")
PREFIXES = {"data16", "cs", "ds", "es", "ss", "rex", "rex.W", "addr32", "notrack", "bnd"}


class Instruction:
    def __init__(self, address, text):
        self.address = address
        self.text = text
        words = text.split("#")[0].split()
        while words and words[0] in PREFIXES:
            words.pop(0)
        self.mnemonic = words[0] if words else ""
        self.operands = split_operands(" ".join(words[1:]))

    def __str__(self):
        return "%x: %s" % (self.address, self.text)


def split_operands(text):
    """Splits at the commas that are not inside a memory operand."""
    operands, depth, current = [], 0, ""
    for char in text:
        depth += {"(": 1, ")": -1}.get(char, 0)
        if char == "," and depth == 0:
            operands.append(current.strip())
            current = ""
        else:
            current += char
    if current.strip():
        operands.append(current.strip())
    return operands


def disassemble(objdump, module):
    """Maps each function name to its list of instructions."""
    listing = subprocess.run([objdump, "-d", "--no-show-raw-insn", module], check=True, capture_output=True,
                             text=True).stdout
    functions, current = {}, None
    for line in listing.splitlines():
        header = FUNCTION_LINE.match(line)
        if header:
            current = []
            functions.setdefault(header.group(2), []).append(current)
            continue
        instruction = INSTRUCTION_LINE.match(line)
        if instruction and current is not None:
            current.append(Instruction(int(instruction.group(1), 16), instruction.group(2).strip()))
    return functions


def is_padding(instruction):
    """The no-op fill that .p2align emits, in its 32- and 64-bit forms."""
    if instruction.mnemonic.startswith("nop"):
        return True
    if instruction.mnemonic == "xchg" and instruction.operands == ["%ax", "%ax"]:
        return True
    if instruction.mnemonic in ("lea", "mov") and len(instruction.operands) == 2:
        source, destination = instruction.operands
        return source == destination or re.fullmatch(r"0x0\(%s(,%%eiz,1)?\)" % destination, source) is not None
    return False


# --- Matching ----------------------------------------------------------------

GENERAL_REGISTER = re.compile(r"%(e?[abcd]x|e?[sd]i|e?[sb]p|r[abcd]x|r[sd]i|r[sb]p|r\d+d?)")
MEMORY_OPERAND = re.compile(r"(-?0x[0-9a-f]+)?\((%\w+)\)")


class Mismatch(Exception):
    pass


def bind(roles, role, register):
    if roles.setdefault(role, register) != register:
        raise Mismatch("<%s> is %s here but %s before" % (role, register, roles[role]))


def match_operand(expected, actual, roles, points):
    if isinstance(expected, str):
        return expected == actual
    if isinstance(expected, AnySource):
        return True
    if isinstance(expected, Gp):
        if not GENERAL_REGISTER.fullmatch(actual):
            return False
        bind(roles, expected.role, actual)
        return True
    if isinstance(expected, Mem):
        memory = MEMORY_OPERAND.fullmatch(actual)
        if not memory or not GENERAL_REGISTER.fullmatch(memory.group(2)):
            return False
        if int(memory.group(1) or "0", 16) != expected.disp:
            return False
        bind(roles, expected.role, memory.group(2))
        return True
    if isinstance(expected, Target):
        return int(actual.split()[0], 16) == points[expected.point]
    raise TypeError(expected)


def match_sequence(expected, actual, roles, points, what):
    if len(actual) < len(expected):
        raise Mismatch("%s: %d instructions where %d were expected" % (what, len(actual), len(expected)))
    for position, ((mnemonic, operands), instruction) in enumerate(zip(expected, actual)):
        wanted = "%s %s" % (mnemonic, ",".join(str(o) for o in operands))
        try:
            ok = (instruction.mnemonic == mnemonic and len(instruction.operands) == len(operands) and
                  all(match_operand(e, a, roles, points) for e, a in zip(operands, instruction.operands)))
        except Mismatch as error:
            raise Mismatch("%s, instruction %d: %s expected, found %s (%s)" % (what, position, wanted, instruction,
                                                                                error))
        if not ok:
            raise Mismatch("%s, instruction %d: %s expected, found %s" % (what, position, wanted, instruction))


def without_padding_before(code, index):
    """Index of the last instruction before code[index] that is not padding."""
    index -= 1
    while index >= 0 and is_padding(code[index]):
        index -= 1
    return index


def check_aligned(instruction, what):
    if instruction.address % 16:
        raise Mismatch("%s starts at %#x, not on a 16-byte boundary" % (what, instruction.address))


# SSE and SSE2 instructions that work on MMX registers or none, which a
# register-name test alone would miss.
SSE_ON_MMX = {"pshufw", "pmaxsw", "pminsw", "pmaxub", "pminub", "pavgb", "pavgw", "psadbw", "pmovmskb", "pextrw",
              "pinsrw", "pmulhuw", "maskmovq", "movntq", "sfence", "lfence", "mfence", "ldmxcsr", "stmxcsr",
              "cvtpi2ps", "cvtps2pi", "cvttps2pi", "cvtpi2pd", "cvtpd2pi", "cvttpd2pi", "movdq2q", "movq2dq",
              "paddq", "psubq", "pmuludq", "prefetchnta", "prefetcht0", "prefetcht1", "prefetcht2"}


def check_3dnow_only(code, block_start, block_end):
    """No SSE anywhere, and FEMMS right before and right after the vector block
    (code[block_start] and code[block_end] are its first and last instructions)."""
    for instruction in code:
        if "%xmm" in instruction.text or instruction.mnemonic in SSE_ON_MMX:
            raise Mismatch("SSE instruction in a 3DNow! function: %s" % instruction)
    before = without_padding_before(code, block_start)
    if before < 0 or code[before].mnemonic != "femms":
        raise Mismatch("no FEMMS right before the vector block, which starts at %s" % code[block_start])
    if block_end + 1 >= len(code) or code[block_end + 1].mnemonic != "femms":
        raise Mismatch("no FEMMS right after the vector block, which ends at %s" % code[block_end])


def check_loop(code, loop):
    """Raises Mismatch at the first difference from the expected loop."""
    backward = [i for i, instruction in enumerate(code) if instruction.mnemonic in ("jne", "jnz") and
                int(instruction.operands[0].split()[0], 16) <= instruction.address]
    if not backward:
        raise Mismatch("no backward branch, so no loop")
    # The timed loop is the innermost one: the backward branch whose target lies last.
    end = max(backward, key=lambda i: int(code[i].operands[0].split()[0], 16))
    target = int(code[end].operands[0].split()[0], 16)
    start = next((i for i, instruction in enumerate(code) if instruction.address == target), None)
    if start is None:
        raise Mismatch("the loop branch targets %#x, which is no instruction boundary" % target)
    if len(backward) != (2 if "pass_offset" in loop else 1):
        raise Mismatch("%d backward branches" % len(backward))

    roles = {}
    points = {"loop": code[start].address}
    body = code[start:end + 1]
    if len(body) != len(loop["body"]):
        raise Mismatch("the loop holds %d instructions, %d expected: %s" % (len(body), len(loop["body"]),
                                                                             "; ".join(str(i) for i in body)))
    match_sequence(loop["body"], body, roles, points, "loop body")
    check_aligned(code[start], "the loop")

    lead_in_end = without_padding_before(code, start)
    lead_in_start = lead_in_end + 1 - len(loop["lead_in"])
    if lead_in_start < 0:
        raise Mismatch("too few instructions before the loop for its lead-in")
    lead_in = code[lead_in_start:lead_in_end + 1]
    if "pass_offset" in loop:
        points["pass"] = lead_in[loop["pass_offset"]].address
    match_sequence(loop["lead_in"], lead_in, roles, points, "lead-in")
    if loop["aligned_lead_in"]:
        check_aligned(lead_in[0], "the lead-in")

    match_sequence(loop["after"], code[end + 1:], roles, points, "after the loop")
    if loop["3dnow"]:
        check_3dnow_only(code, lead_in_start, end + len(loop["after"]))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--objdump", required=True, help="objdump that reads the module's format")
    parser.add_argument("module", help="the built module")
    arguments = parser.parse_args()

    functions = disassemble(arguments.objdump, arguments.module)
    passed = failed = 0
    for name, loop in expected_loops().items():
        # MinGW prefixes C names with an underscore.
        found = functions.get(name, []) + functions.get("_" + name, [])
        try:
            if len(found) != 1:
                raise Mismatch("the function is present %d times, once expected" % len(found))
            check_loop(found[0], loop)
        except Mismatch as error:
            failed += 1
            print("FAIL %s: %s" % (name, error))
            continue
        passed += 1
        print("ok   %s" % name)
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
