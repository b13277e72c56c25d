#!/usr/bin/env python3
"""The bench's interval of a median against scipy's binomial distribution,
and its sequential looks against the error they are meant to bound.

    median_interval_test.py
"""
import os
import random
import sys
import unittest

from scipy import stats

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench"))
import median_interval  # noqa: E402
import run_bench  # noqa: E402


def oracle(values, confidence):
    """The largest k with 2 P(B <= k-1) <= 1 - confidence, B ~ Binomial(n, 1/2), by scipy."""
    n = len(values)
    best = None
    for k in range(1, n // 2 + 1):
        if 2 * stats.binom.cdf(k - 1, n, 0.5) <= 1 - confidence + 1e-12:
            best = k
    if best is None:
        return None
    ordered = sorted(values)
    return ordered[best - 1], ordered[n - best], 1 - 2 * stats.binom.cdf(best - 1, n, 0.5)


class MedianIntervalTest(unittest.TestCase):
    def test_matches_scipy_for_every_size_and_confidence(self):
        rng = random.Random(20261218)
        for n in range(1, 161):
            values = [rng.lognormvariate(0, 0.2) for _ in range(n)]
            for confidence in (0.9, 0.95, 0.99, 0.995):
                with self.subTest(n=n, confidence=confidence):
                    got = median_interval.median_interval(values, confidence)
                    expected = oracle(values, confidence)
                    if expected is None:
                        self.assertIsNone(got)
                        continue
                    self.assertEqual(got[:2], expected[:2])
                    self.assertAlmostEqual(got[2], expected[2], places=12)
                    self.assertGreaterEqual(got[2], confidence)

    def test_textbook_cases(self):
        # Ten values at 95 %: the 2nd and 9th, coverage 1 - 2 * 11/1024.
        self.assertEqual(median_interval.median_interval(list(range(10, 0, -1)), 0.95), (2, 9, 1 - 22 / 1024))
        # The fewest rounds for the copies bench's confidence: 9 values (2/512 <= 0.005), not 8.
        self.assertIsNone(median_interval.median_interval(list(range(8)), run_bench.COPIES_CONFIDENCE))
        self.assertEqual(median_interval.median_interval(list(range(9)), run_bench.COPIES_CONFIDENCE)[:2], (0, 8))

    def test_the_copies_bench_bounds_its_false_verdicts(self):
        counts = median_interval.looks(run_bench.COPIES_FIRST_LOOK, run_bench.COPIES_LAST_LOOK)
        self.assertEqual(counts[0], run_bench.COPIES_FIRST_LOOK)
        self.assertEqual(counts[-1], run_bench.COPIES_LAST_LOOK)
        self.assertEqual(counts, sorted(set(counts)))
        # The first look must already have an interval, and by Bonferroni's bound every look at the
        # bench's confidence together must keep a false verdict under 5 %.
        self.assertIsNotNone(median_interval.median_interval([0.0] * counts[0], run_bench.COPIES_CONFIDENCE))
        self.assertLessEqual(len(counts) * (1 - run_bench.COPIES_CONFIDENCE), 0.05 + 1e-12)

    def test_one_look_where_first_and_last_agree(self):
        self.assertEqual(median_interval.looks(1, 1), [1])


if __name__ == "__main__":
    unittest.main()
