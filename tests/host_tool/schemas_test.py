#!/usr/bin/env python3
"""The JSON files tarne_host writes, held against their schemas in
docs/schemas: the results of `run --json` (of the real module, with two
copies, and of a stand-in that refuses a set, writes ERR lines and varies its
figures, so that the nulls of absent figures, failed runs and --until-cv are
written too), the comparison of `compare --json`, the fleet of
`fleet --json`, the reference of `reference -o` and the check of
`check --json`, each from a real command line; and the version 1 and 2 files
kept in tests/host_tool/unit, which tarne_host must go on reading. Each
schema must also refuse what the program wrote with a required key dropped or
a value of the wrong type: a schema that took anything would pass the rest.

Needs Debian's python3-jsonschema (scripts/install-deps.sh).

usage: schemas_test.py TARNE_HOST TARNE_MARK
"""
import copy
import csv
import json
import os
import subprocess
import sys
import tempfile
import unittest

try:
    import jsonschema
except ImportError:
    sys.exit("schemas_test.py needs python3-jsonschema: run scripts/install-deps.sh")

SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SCHEMAS = os.path.join(SOURCE, "docs", "schemas")
FIXTURES = os.path.join(SOURCE, "tests", "host_tool", "unit", "export")
TARNE_HOST = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else ""
TARNE_MARK = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else ""

# A module that writes its report at once, for every command line but the
# host's question which sets it runs (its report in NOFOLDER/, answered by the
# real module): CPU SSE refuses (exit code 0, no report), CACHE SSE writes ERR
# lines, and the other figures are BASE plus the count of calls, so that
# repetitions differ.
STAND_IN = """#!/bin/sh
report=
previous=
for word in "$@"; do
  [ "$previous" = F ] && report=$word
  previous=$word
done
case "$report" in
  NOFOLDER/*) exec '{module}' "$@" ;;
esac
n=$(cat '{calls}' 2>/dev/null || echo 0); n=$((n + 1)); echo $n > '{calls}'
figure=$(({base} + n * {step}))
header='VANTORIX TARNE_MARK1 v7.3 (x86-64)
A stand-in'"'"'s notice

CPU : Stand-in (0x00000F00)
OS : 1.2.3
MEMORY : 1000 (free 500)

[Params]
Mode=SSE'
case " $* " in
  *" CPU SSE T "*) exit 0 ;;
  *" CACHE SSE "*) printf '%s\\nERR=1\\nMF=%s\\nERR=1\\nMF=%s\\n' "$header" $figure $figure > "$report" ;;
  *" RAM "*) printf '%s\\nMB=0.01\\nRW=%s\\nMB=0.01\\nRO=%s\\nAV=%s\\n' "$header" $figure $figure $figure > "$report" ;;
  *) printf '%s\\nMF=%s\\nMF=%s\\n' "$header" $figure $figure > "$report" ;;
esac
exit 0
"""


def load(path):
    with open(path) as file:
        return json.load(file)


def validator(name):
    schema = load(os.path.join(SCHEMAS, name))
    jsonschema.Draft202012Validator.check_schema(schema)
    return jsonschema.Draft202012Validator(schema)


def problems(validator_, document):
    return ["%s: %s" % ("/".join(str(part) for part in error.absolute_path), error.message)
            for error in validator_.iter_errors(document)]


class Outputs(unittest.TestCase):
    """Every file is made once, by the real program, in one scratch folder."""

    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        cls.folder = cls.scratch.name
        cls.results = validator("results.schema.json")
        cls.compare = validator("compare.schema.json")
        cls.fleet = validator("fleet.schema.json")
        cls.reference = validator("reference.schema.json")
        cls.check = validator("check.schema.json")
        cls.sweeps()

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    @classmethod
    def tool(cls, arguments, exit_code):
        done = subprocess.run([TARNE_HOST] + arguments, cwd=cls.folder, capture_output=True, text=True, timeout=300)
        if done.returncode not in (exit_code if isinstance(exit_code, tuple) else (exit_code,)):
            raise AssertionError("exit code %d, not %s: tarne_host %s\n%s%s" % (
                done.returncode, exit_code, " ".join(arguments), done.stdout, done.stderr))

    @classmethod
    def stand_in(cls, name, base, step):
        path = os.path.join(cls.folder, name + ".sh")
        with open(path, "w") as script:
            script.write(STAND_IN.format(module=TARNE_MARK, calls=os.path.join(cls.folder, name + ".calls"),
                                         base=base, step=step))
        os.chmod(path, 0o755)
        return path

    def file(self, name):
        return os.path.join(self.folder, name)

    def assertValid(self, validator_, path):
        document = load(path)
        self.assertEqual(problems(validator_, document), [], path)
        return document

    def assertRefused(self, validator_, document, pointer, change):
        """The document with the value at pointer (a list of keys and indices)
        removed (change None) or replaced fails the schema."""
        changed = copy.deepcopy(document)
        holder = changed
        for part in pointer[:-1]:
            holder = holder[part]
        if change is None:
            del holder[pointer[-1]]
        else:
            holder[pointer[-1]] = change
        self.assertNotEqual(problems(validator_, changed), [], "the schema took %s set to %r" % (pointer, change))

    @classmethod
    def sweeps(cls):
        """The result files of the sweeps."""
        # The real module: RAM (its MB, RW and RO lines), one copy and two.
        cls.tool(["run", "-t", "ram", "-s", "sse2", "-k", "4K", "-T", "1", "-r", "1", "--copies", "1,2",
                  "--json", "real.json", "--csv", "real.csv"], 0)
        # Refused and ERR runs (exit code 1), further rounds until a CV of 1 %,
        # a warm-up round and a pinned core.
        cls.tool(["run", "--module", cls.stand_in("failing", 1000, 50), "-t", "cpu,cache,ram", "-s", "sse,sse2",
                  "-k", "4K", "-T", "1", "-r", "3", "--until-cv", "1", "--max-repetitions", "4", "--warmup", "1",
                  "--core", "0", "--json", "failing.json"], 1)
        # The latency probe beside the module: a case without a set.
        cls.tool(["run", "-t", "ram,lat", "-s", "sse2", "-k", "4K", "-T", "1", "-r", "1", "--json", "lat.json"], 0)
        # The probe alone and beside one loader.
        cls.tool(["run", "-t", "lat", "-k", "4K", "--load", "0,1", "--load-size", "4K", "-T", "1", "-r", "1",
                  "--json", "loaded.json"], 0)
        # Two machines alike and one at half their figures, for the fleet.
        for name, base in (("fast1", 4000), ("fast2", 4000), ("slow", 2000)):
            cls.tool(["run", "--module", cls.stand_in(name, base, 1), "-t", "cpu,ram", "-s", "sse2", "-k", "4K",
                      "-T", "1", "-r", "2", "--json", name + ".json"], 0)

    def test_results_of_the_real_module(self):
        document = self.assertValid(self.results, self.file("real.json"))
        # What the file must hold for the check to mean something: two cases,
        # the second with two copies of its own.
        self.assertEqual([case["copies"] for case in document["cases"]], [1, 2])
        self.assertEqual(len(document["cases"][1]["runs"][0]["copies"]), 2)
        pair = ["cases", 1, "runs", 0, "copies", 1]
        self.assertRefused(self.results, document, ["tarneHost"], None)
        self.assertRefused(self.results, document, pair + ["firstResultSeconds"], None)
        self.assertRefused(self.results, document, pair + ["final"], "4000")
        self.assertRefused(self.results, document, ["cases", 0, "aggregate", "median"], None)
        self.assertRefused(self.results, document, ["cases", 0, "sizeKb"], 0)
        self.assertRefused(self.results, document, ["cases", 0, "set"], "AVX")
        self.assertRefused(self.results, document, ["cases", 0, "key"], "MF")
        self.assertRefused(self.results, document, ["repetitions"], 0)
        self.assertRefused(self.results, document, ["sweep", "wallSeconds"], None)  # NaN is written as null
        self.assertRefused(self.results, document, ["fingerprint", "cores", "surplus"], 1)
        self.assertRefused(self.results, document, ["version"], 3)
        # The file kept current while the sweep runs says whether it is complete, and its plan.
        self.assertTrue(document["sweep"]["complete"])
        self.assertEqual(len(document["sweep"]["plan"]), 2)
        self.assertRefused(self.results, document, ["sweep", "complete"], "yes")
        self.assertRefused(self.results, document, ["sweep", "plan", 1, "copies"], 0)
        self.assertRefused(self.results, document, ["sweep", "plan", 0, "runs"], [])

    def test_latency_cases_in_every_file(self):
        document = self.assertValid(self.results, self.file("lat.json"))
        self.assertEqual([(case["test"], case["set"], case["unit"]) for case in document["cases"]],
                         [("RAM", "SSE2", "MB/s"), ("LAT", None, "ps")])
        self.assertRefused(self.results, document, ["cases", 1, "set"], "SSE2")
        self.assertRefused(self.results, document, ["cases", 1, "unit"], "MB/s")
        self.assertRefused(self.results, document, ["cases", 1, "key"], "AV")
        self.assertRefused(self.results, document, ["cases", 0, "set"], None)
        self.tool(["compare", "lat.json", "lat.json", "--json", "lat-compare.json"], 0)
        self.tool(["fleet", "lat.json", "lat.json", "--json", "lat-fleet.json"], 0)
        self.tool(["reference", "lat.json", "-o", "lat-reference.json"], 0)
        self.tool(["check", "--reference", "lat-reference.json", "lat.json", "--json", "lat-check.json"], 0)
        for validator_, name, pointer in ((self.compare, "lat-compare.json", ["cases", 1]),
                                          (self.fleet, "lat-fleet.json", ["cases", 1]),
                                          (self.reference, "lat-reference.json", ["kinds", 0, "cases", 1]),
                                          (self.check, "lat-check.json", ["machines", 0, "cases", 1])):
            with self.subTest(name):
                compared = self.assertValid(validator_, self.file(name))
                self.assertRefused(validator_, compared, pointer + ["set"], "SSE")
                self.assertRefused(validator_, compared, pointer + ["unit"], "MFLOP/s")

    def test_loaded_latency(self):
        document = self.assertValid(self.results, self.file("loaded.json"))
        self.assertEqual([(case["load"], case["loadSizeKb"]) for case in document["cases"]], [(0, None), (1, 4)])
        self.assertEqual(len(document["cases"][1]["runs"][0]["copies"]), 2)
        self.assertRefused(self.results, document, ["cases", 1, "loadSizeKb"], None)
        self.assertRefused(self.results, document, ["cases", 0, "loadSizeKb"], 4)
        self.assertRefused(self.results, document, ["cases", 1, "runs", 0, "loadMbs"], "1000")
        self.assertRefused(self.results, document, ["cases", 1, "load"], -1)
        self.tool(["compare", "loaded.json", "loaded.json", "--json", "loaded-compare.json"], 0)
        self.tool(["fleet", "loaded.json", "loaded.json", "--json", "loaded-fleet.json"], 0)
        self.assertValid(self.compare, self.file("loaded-compare.json"))
        self.assertValid(self.fleet, self.file("loaded-fleet.json"))

    def test_csv_keeps_copies_apart_under_the_documented_header(self):
        # As a reader of the CSV meets it: Python's csv module, rows grouped
        # by the case's identity as pandas' groupby would group them.
        with open(os.path.join(SOURCE, "docs", "result-format.md"), encoding="utf-8") as doc:
            text = doc.read()
        documented = text.split("`run --csv` writes one line per run, under this header:", 1)[1].split()[0]
        with open(self.file("real.csv"), newline="", encoding="utf-8") as table:
            reader = csv.DictReader(table)
            self.assertEqual(",".join(reader.fieldnames), documented)
            rows = list(reader)
        groups = {}
        for row in rows:
            groups.setdefault((row["test"], row["set"], row["size_kb"], row["copies"]), []).append(row)
        self.assertEqual(sorted(groups), [("RAM", "SSE2", "4", "1"), ("RAM", "SSE2", "4", "2")])
        document = load(self.file("real.json"))
        for case in document["cases"]:
            group = groups[(case["test"], case["set"], str(case["sizeKb"]), str(case["copies"]))]
            self.assertEqual([float(row["final"]) for row in group], [run["final"] for run in case["runs"]])

    def test_results_with_failures_and_until_cv(self):
        document = self.assertValid(self.results, self.file("failing.json"))
        outcomes = {run["outcome"] for case in document["cases"] for run in case["runs"]}
        self.assertEqual(outcomes, {"ok", "refused", "verification-errors"})
        self.assertEqual(document["untilCvPercent"], 1)
        refused = next(case for case in document["cases"] if (case["test"], case["set"]) == ("CPU", "SSE"))
        self.assertIsNone(refused["aggregate"]["median"])
        self.assertRefused(self.results, document, ["cases", 0, "aggregate", "median"], 0)
        self.assertRefused(self.results, document, ["cases", 0, "runs", 0, "outcome"], "refused-by-module")
        self.assertRefused(self.results, document, ["cases", 0, "converged"], None)
        self.assertRefused(self.results, document, ["pinnedCore"], -1)

    def test_kept_files_of_both_versions(self):
        # Files of earlier releases, read by compare, plot and fleet.
        for name, version in (("results_v1.json", 1), ("results_v2.json", 2)):
            with self.subTest(name):
                document = self.assertValid(self.results, os.path.join(FIXTURES, name))
                self.assertEqual(document["version"], version)
        one = load(os.path.join(FIXTURES, "results_v1.json"))
        # Version 1 knows no copies; its keys are all required but those added in its later releases.
        self.assertRefused(self.results, one, ["cases", 0, "copies"], 1)
        self.assertRefused(self.results, one, ["cases", 0, "runs", 0, "errLines"], None)
        self.assertRefused(self.results, one, ["sweep", "complete"], False)

    def test_comparisons(self):
        v1 = os.path.join(FIXTURES, "results_v1.json")
        # A case without a figure in new, cases in new only and cases tested both ways.
        self.tool(["compare", v1, "failing.json", "--json", "no-figure.json"], 1)
        # Cases of two copies in old only (slower or not: the stand-in's figures are not the module's).
        self.tool(["compare", "real.json", "fast1.json", "--json", "old-only.json"], (0, 1))
        self.tool(["compare", "fast1.json", "fast2.json", "--threshold", "5", "--alpha", "0.1", "--json", "same.json"],
                  0)
        self.tool(["compare", "fast1.json", "slow.json", "--json", "slower.json"], 1)
        sides = set()
        for name in ("no-figure.json", "old-only.json", "same.json", "slower.json"):
            with self.subTest(name):
                document = self.assertValid(self.compare, self.file(name))
                sides |= {(case["inOld"], case["inNew"]) for case in document["cases"]}
                self.assertRefused(self.compare, document, ["cases", 0, "verdict"], "worse")
                self.assertRefused(self.compare, document, ["cases", 0, "ratio"], "1.0")
                self.assertRefused(self.compare, document, ["alpha"], None)
        self.assertEqual(sides, {(True, True), (True, False), (False, True)})
        document = load(self.file("no-figure.json"))
        self.assertIn(None, [case["newMedian"] for case in document["cases"]])
        self.assertNotEqual(document["differences"], [])
        self.assertRefused(self.compare, document, ["differences", 0, "fact"], "colour")
        self.assertTrue(load(self.file("slower.json"))["slowdown"])

    def test_fleet(self):
        with open(self.file("garbage.json"), "w") as garbage:
            garbage.write("{not json")
        self.tool(["fleet", "fast1.json", "fast2.json", "slow.json", "failing.json", "absent.json", "garbage.json",
                   os.path.join(FIXTURES, "results_v1.json"), "--json", "fleet.json"], 1)
        document = self.assertValid(self.fleet, self.file("fleet.json"))
        self.assertEqual([machine["state"] for machine in document["machines"]],
                         ["ok", "ok", "slow", "failed", "missing", "unreadable", "ok"])
        self.assertRefused(self.fleet, document, ["machines", 2, "state"], "flagged")
        self.assertRefused(self.fleet, document, ["machines", 0, "ratios", 0, "ratio"], None)
        self.assertRefused(self.fleet, document, ["machines", 4, "problem"], "")
        self.assertRefused(self.fleet, document, ["cases", 0, "median"], None)
        self.assertRefused(self.fleet, document, ["builds"], "1.0.0")

    def test_reference_and_check(self):
        # Two machines of this one's kind make the reference; the stand-in's
        # files share its fingerprint.
        self.tool(["reference", "fast1.json", "fast2.json", "-o", "reference.json", "--floor", "3"], 0)
        reference = self.assertValid(self.reference, self.file("reference.json"))
        self.assertEqual(len(reference["kinds"]), 1)
        self.assertEqual([case["test"] for case in reference["kinds"][0]["cases"]], ["CPU", "RAM"])
        case = ["kinds", 0, "cases", 0]
        self.assertRefused(self.reference, reference, case + ["value"], 0)
        self.assertRefused(self.reference, reference, case + ["bandPercent"], None)
        self.assertRefused(self.reference, reference, case + ["sizeKb"], 4)
        self.assertRefused(self.reference, reference, ["kinds", 0, "kind"], "")
        self.assertRefused(self.reference, reference, ["kinds"], [])
        self.assertRefused(self.reference, reference, ["format"], "tarne_host results")

        with open(self.file("garbage.json"), "w") as garbage:
            garbage.write("{not json")
        # Healthy, half as fast, a case missing and one above (the real
        # module's file has no CPU case, and its RAM is far faster than the
        # stand-in's), failed, missing, unreadable, and of no kind (the
        # version 1 file has no fingerprint).
        self.tool(["check", "--reference", "reference.json", "fast2.json", "slow.json", "real.json", "failing.json",
                   "absent.json", "garbage.json", os.path.join(FIXTURES, "results_v1.json"), "--json", "check.json"],
                  1)
        document = self.assertValid(self.check, self.file("check.json"))
        self.assertEqual([machine["state"] for machine in document["machines"]],
                         ["healthy", "unhealthy", "unhealthy", "failed", "missing", "unreadable", "unknown-kind"])
        verdicts = {case["verdict"] for machine in document["machines"] for case in machine["cases"]}
        self.assertEqual(verdicts, {"within", "below", "above", "missing"}, json.dumps(document["machines"][:3])[:4000])
        self.assertIsNone(document["machines"][6]["kind"])
        self.assertRefused(self.check, document, ["machines", 0, "why"], "slow")
        self.assertRefused(self.check, document, ["machines", 1, "state"], "slow")
        self.assertRefused(self.check, document, ["machines", 1, "cases", 0, "verdict"], "outside")
        self.assertRefused(self.check, document, ["machines", 1, "cases", 0, "ratio"], None)
        self.assertRefused(self.check, document, ["machines", 4, "why"], "")
        self.assertRefused(self.check, document, ["passed"], "no")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
