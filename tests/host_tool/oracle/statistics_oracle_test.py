#!/usr/bin/env python3
"""tarne_host's Mann-Whitney test and Hodges-Lehmann interval against an
independent computation: p-values from scipy.stats.mannwhitneyu, intervals
from numpy over all pairwise differences with U's exact distribution counted
in whole numbers. The samples are drawn from a fixed seed: sizes 3 to 30,
with and without ties, equal and shifted, fully separated, all tied.

    statistics_oracle_test.py STATISTICS_DRIVER
"""
import math
import random
import subprocess
import sys

import numpy as np
import scipy
from scipy import stats

EXACT_TOLERANCE = 1e-9   # relative, exact p-values and interval bounds
NORMAL_TOLERANCE = 1e-6  # relative, p-values of the normal approximation


def samples():
    """(name, alpha, x, y) tuples."""
    rng = random.Random(20261217)
    table = []
    sizes = [(3, 3), (3, 5), (4, 4), (4, 7), (5, 5), (6, 9), (8, 8), (8, 30), (3, 30), (9, 9), (12, 15),
             (20, 20), (30, 30), (30, 4), (10, 8)]
    for m, n in sizes:
        for shift in (0.0, 0.01, 0.05):
            # Figures near 8000 in continuous values: no ties.
            x = [8000 * (1 + rng.gauss(0, 0.01)) for _ in range(m)]
            y = [8000 * (1 + shift + rng.gauss(0, 0.01)) for _ in range(n)]
            table.append(("%dx%d shift %g without ties" % (m, n, shift), 0.05, x, y))
            # Whole figures on a coarse grid: ties within and across samples.
            x = [float(round(100 * (1 + rng.gauss(0, 0.02)))) for _ in range(m)]
            y = [float(round(100 * (1 + shift + rng.gauss(0, 0.02)))) for _ in range(n)]
            table.append(("%dx%d shift %g with ties" % (m, n, shift), 0.05, x, y))
    for alpha in (0.01, 0.1, 0.2):
        x = [rng.uniform(90, 110) for _ in range(6)]
        y = [rng.uniform(95, 115) for _ in range(7)]
        table.append(("6x7 at alpha %g" % alpha, alpha, x, y))
        x = [float(rng.randint(95, 105)) for _ in range(15)]
        y = [float(rng.randint(97, 107)) for _ in range(12)]
        table.append(("15x12 with ties at alpha %g" % alpha, alpha, x, y))
    table.append(("4x4 fully separated", 0.05, [1.0, 2.0, 3.0, 4.0], [5.0, 6.0, 7.0, 8.0]))
    table.append(("4x4 fully separated, reversed", 0.05, [5.0, 6.0, 7.0, 8.0], [1.0, 2.0, 3.0, 4.0]))
    table.append(("3x3 fully separated", 0.05, [1.0, 2.0, 3.0], [4.0, 5.0, 6.0]))
    table.append(("5x5 all tied", 0.05, [7.0] * 5, [7.0] * 5))
    table.append(("logarithms of figures", 0.05, [math.log(v) for v in (8772, 9152, 8801, 9010, 8890)],
                  [math.log(v) for v in (8410, 8522, 8600, 8455, 8390)]))
    return table


def exact_counts(m, n):
    """How many orderings give each U from 0 to mn: the coefficients of the
    Gaussian binomial [m+n choose m], prod (1 - q^(n+i)) / (1 - q^i), in
    whole numbers."""
    size = m * n + 1
    poly = [1] + [0] * (size - 1)
    for i in range(1, m + 1):
        for k in range(size - 1, n + i - 1, -1):  # times (1 - q^(n+i))
            poly[k] -= poly[k - n - i]
        for k in range(i, size):                   # over (1 - q^i)
            poly[k] += poly[k - i]
    assert sum(poly) == math.comb(m + n, m)
    return poly


def has_ties(x, y):
    pooled = list(x) + list(y)
    return len(set(pooled)) != len(pooled)


def oracle_interval(x, y, alpha, method):
    """(present, low, high) of the shift y - x by the documented rule."""
    m, n = len(x), len(y)
    differences = np.sort((np.asarray(y)[None, :] - np.asarray(x)[:, None]).ravel())
    pairs = m * n
    if method == "exact":
        counts = exact_counts(m, n)
        total = sum(counts)
        k, below = 0, 0
        # the largest k with P(U <= k - 1) <= alpha / 2, in exact fractions
        while k < pairs and (below + counts[k]) * 2 <= alpha * total:
            below += counts[k]
            k += 1
    else:
        pooled = np.concatenate([x, y])
        correction = stats.tiecorrect(stats.rankdata(pooled))
        sigma = math.sqrt(correction * m * n * (m + n + 1) / 12.0)
        k = math.floor(pairs / 2 + 0.5 - stats.norm.ppf(1 - alpha / 2) * sigma)
        k = min(k, (pairs + 1) // 2)
    if k < 1:
        return False, 0.0, 0.0
    return True, float(differences[k - 1]), float(differences[pairs - k])


def close(a, b, tolerance):
    return abs(a - b) <= tolerance * max(abs(a), abs(b), 1e-300)


def main():
    driver = sys.argv[1]
    table = samples()
    lines = "".join("%r | %s | %s\n" % (alpha, " ".join(repr(v) for v in x), " ".join(repr(v) for v in y))
                    for _, alpha, x, y in table)
    answer = subprocess.run([driver], input=lines, capture_output=True, text=True, check=True).stdout.split("\n")
    failures = []
    methods_seen = set()
    for (name, alpha, x, y), line in zip(table, answer):
        method, u, p, present, low, high = line.split()
        u, p, present, low, high = float(u), float(p), present == "1", float(low), float(high)
        methods_seen.add((method, has_ties(x, y)))
        expected_method = "asymptotic" if (len(x) > 8 and len(y) > 8) or has_ties(x, y) else "exact"
        auto = stats.mannwhitneyu(x, y, alternative="two-sided", method="auto")
        forced = stats.mannwhitneyu(x, y, alternative="two-sided", method=expected_method)
        tolerance = EXACT_TOLERANCE if expected_method == "exact" else NORMAL_TOLERANCE
        if {"exact": "exact", "normal": "asymptotic"}[method] != expected_method:
            failures.append("%s: method %s, scipy's auto would use %s" % (name, method, expected_method))
        if u != auto.statistic:
            failures.append("%s: U %r, scipy %r" % (name, u, auto.statistic))
        for label, reference in (("auto", auto.pvalue), (expected_method, forced.pvalue)):
            if not close(p, reference, tolerance):
                failures.append("%s: p %r, scipy (%s) %r" % (name, p, label, reference))
        expected = oracle_interval(x, y, alpha, "exact" if method == "exact" else "normal")
        if present != expected[0] or (present and not (close(low, expected[1], EXACT_TOLERANCE)
                                                        and close(high, expected[2], EXACT_TOLERANCE))):
            failures.append("%s: interval %s, expected %s" % (name, (present, low, high), expected))
    if len(answer) < len(table):
        failures.append("the driver answered %d of %d lines" % (len(answer), len(table)))
    # The table must reach both methods, with and without ties.
    for wanted in (("exact", False), ("normal", True), ("normal", False)):
        if wanted not in methods_seen:
            failures.append("no sample of the table reached %s %s ties" % (wanted[0], "with" if wanted[1] else
                                                                                        "without"))
    for failure in failures:
        print("FAIL " + failure)
    print("%d sample pairs checked against scipy %s and numpy %s" % (len(table), scipy.__version__,
                                                                      np.__version__))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
