#!/usr/bin/env python3
"""Checks that the catchers the plants of scripts/plant-faults.sh name exist
in the tree, without building anything; prints a line for each plant that
names none or names one that does not exist, and exits 1 if any.

    check-plant-catchers.py ROOT < PLANTS

PLANTS has a line for each plant: its name, a tab and its catchers, the
plant's sixth argument: words separated by blanks, each one of
    PROGRAM:PATTERN   a GoogleTest pattern (* and ?) of a test's full name in
                      one of the test programs plant-faults.sh runs, e.g.
                      kernel_tests:Sets/RamWork.AReadPhaseCountsThePassesThatRan/*
    ctest:NAME        a test registered with add_test
    machine_code:NAME a timed loop that tests/machine_code/check_timed_loops.py checks
A GoogleTest pattern exists when a TEST, TEST_F or TEST_P of its suite and
name is in a source file under tests/ (a parameterized test's instantiation
prefix and parameter are left out)."""

import importlib.util
import os
import re
import sys

GTEST_PROGRAMS = {"unit_tests", "kernel_tests", "kernel_seam_tests", "platform_tests", "child_process_tests",
                  "host_tool_unit_tests", "host_tool_tests", "latency_unit_tests"}


def files(root, name_pattern):
    """The paths under root whose names match, outside build trees and hidden folders."""
    for folder, subfolders, names in os.walk(root):
        subfolders[:] = [s for s in subfolders if not s.startswith((".", "build"))]
        for name in names:
            if re.fullmatch(name_pattern, name):
                yield os.path.join(folder, name)


def read(paths):
    text = []
    for path in paths:
        with open(path, errors="replace") as source:
            text.append(source.read())
    return "\n".join(text)


def glob_to_regex(pattern):
    """A GoogleTest pattern as a regular expression over C++ identifiers."""
    return "".join(r"\w*" if c == "*" else r"\w" if c == "?" else re.escape(c) for c in pattern)


def gtest_problem(pattern, sources):
    if "." not in pattern:
        return "a GoogleTest pattern is SUITE.NAME"
    suite, name = pattern.split(".", 1)
    suite = suite.rsplit("/", 1)[-1]  # Sets/RamWork -> RamWork
    name = name.split("/", 1)[0]  # AReadPhase.../SSE -> AReadPhase...
    found = re.search(r"\bTEST(?:_F|_P)?\(\s*%s\s*,\s*%s\s*\)" % (glob_to_regex(suite), glob_to_regex(name)), sources)
    return None if found else "no TEST, TEST_F or TEST_P %s.%s under tests/" % (suite, name)


def timed_loops(root):
    path = os.path.join(root, "tests", "machine_code", "check_timed_loops.py")
    spec = importlib.util.spec_from_file_location("check_timed_loops", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return set(module.expected_loops())


class Tree:
    """What the catchers are looked up in, each read once when first needed."""

    def __init__(self, root):
        self.root = root
        self._sources = self._cmake = self._loops = None

    def sources(self):
        if self._sources is None:
            self._sources = read(files(os.path.join(self.root, "tests"), r".*\.cpp"))
        return self._sources

    def cmake(self):
        if self._cmake is None:
            self._cmake = read(files(self.root, r"CMakeLists\.txt"))
        return self._cmake

    def loops(self):
        if self._loops is None:
            self._loops = timed_loops(self.root)
        return self._loops


def catcher_problem(catcher, tree):
    program, _, pattern = catcher.partition(":")
    if not pattern:
        return "not PROGRAM:PATTERN, ctest:NAME or machine_code:NAME"
    if program in GTEST_PROGRAMS:
        return gtest_problem(pattern, tree.sources())
    if program == "ctest":
        if re.search(r"add_test\(\s*NAME\s+%s[\s)]" % re.escape(pattern), tree.cmake()):
            return None
        return "no add_test(NAME %s) in a CMakeLists.txt" % pattern
    if program == "machine_code":
        return None if pattern in tree.loops() else "the machine-code check has no timed loop %s" % pattern
    return "%s is not a test program plant-faults.sh runs, ctest or machine_code" % program


def problems(name, catchers, tree):
    if not catchers.split():
        return ["NAMES NO CATCHER: %s (its sixth argument names the tests that must catch it, "
                "such as 'kernel_tests:Suite.Name' or 'ctest:NAME')" % name]
    found = []
    for catcher in catchers.split():
        problem = catcher_problem(catcher, tree)
        if problem:
            found.append("NO SUCH CATCHER: %s: %s: %s" % (name, catcher, problem))
    return found


def main():
    tree = Tree(sys.argv[1])
    found = []
    for line in sys.stdin:
        name, _, catchers = line.rstrip("\n").partition("\t")
        found += problems(name, catchers, tree)
    for problem in found:
        print(problem)
    sys.exit(1 if found else 0)


if __name__ == "__main__":
    main()
