"""The distribution-free confidence interval of a median, and the rounds at
which a sequential bench looks at it.

The interval is the pair of order statistics x(k) and x(n+1-k) of the n
sorted values, with the largest k whose coverage 1 - 2 P(B <= k-1), B binomial
with n trials of one half, still reaches the confidence asked: it holds for
any continuous distribution, which the bench's ratios (skewed, with bursts of
a factor of two) need.
"""

import math


def median_interval(values, confidence):
    """(low, high, coverage) of the median, or None where n is too small for any k to reach the confidence."""
    n = len(values)
    tail = (1.0 - confidence) / 2.0
    k, below = 0, 0
    # below: the count of binomial outcomes 0 .. k-1 out of 2**n, kept whole so that no rounding moves k.
    while k < n // 2 and below + math.comb(n, k) <= tail * 2 ** n:
        below += math.comb(n, k)
        k += 1
    if k == 0:
        return None
    ordered = sorted(values)
    return ordered[k - 1], ordered[n - k], 1.0 - 2.0 * below / 2 ** n


def looks(first, last):
    """The round counts at which to look: from `first`, each about half as many again as the one before, and
    `last`. Few looks, as the chance that any of them shows a false verdict is at most their number times that
    of one look."""
    counts = [min(first, last)]
    while counts[-1] < last:
        counts.append(min(last, math.ceil(counts[-1] * 1.5)))
    return counts
