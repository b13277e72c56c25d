#pragma once
// Two samples compared without assuming how their values are distributed:
// the two-sided Mann-Whitney U test and the Hodges-Lehmann interval of the
// shift between them. Pure arithmetic, no I/O.
#include <optional>
#include <vector>

namespace host_tool {

// How a p-value or an interval was found. As scipy.stats.mannwhitneyu's
// method='auto' chooses (SciPy 1.10): the exact distribution of U when there
// is no tie among all the values and one sample has at most 8 values; the
// normal approximation with tie correction otherwise.
enum class RankMethod { Exact, Normal };

RankMethod rankMethodFor(const std::vector<double>& x, const std::vector<double>& y);

struct RankTest {
    RankMethod method = RankMethod::Exact;
    double u = 0;      // pairs (x, y) with x > y, a tie counting one half (scipy's statistic)
    double pValue = 1; // two-sided
};

// The normal approximation uses scipy's continuity correction of 0.5.
// Either sample empty: p-value 1.
RankTest mannWhitneyU(const std::vector<double>& x, const std::vector<double>& y);

// The smallest two-sided p-value the exact test can give with m and n
// values: 2 / C(m + n, m), at most 1. Below alpha, the samples can show a
// difference at that level.
double smallestPValue(int m, int n);

// A confidence interval for the shift s in y = x + s, from the ordered
// differences y_j - x_i: [d(k), d(mn + 1 - k)]. Exact: k the largest with
// P(U <= k - 1) <= alpha / 2. Normal: k = floor(mn/2 + 0.5 - z sigma), z the
// normal quantile of 1 - alpha/2 and sigma U's tie-corrected deviation.
// None when k < 1 (too few values for that confidence).
struct ShiftInterval {
    RankMethod method = RankMethod::Exact;
    double low = 0;
    double high = 0;
};

std::optional<ShiftInterval> hodgesLehmannInterval(const std::vector<double>& x, const std::vector<double>& y, double alpha);

// The standard normal quantile: p in (0, 1).
double normalQuantile(double p);

} // namespace host_tool
