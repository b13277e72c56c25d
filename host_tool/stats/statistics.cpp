#include "host_tool/stats/statistics.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace host_tool {

namespace {

// One sample at most this long lets the exact distribution be used.
constexpr size_t exactSampleLimit = 8;

struct PooledRanks {
    std::vector<double> ranks; // x's first, then y's; ties get their mean rank
    double tieTerm = 0;        // sum of t^3 - t over groups of t tied values
};

PooledRanks rankPooled(const std::vector<double>& x, const std::vector<double>& y)
{
    std::vector<std::pair<double, size_t>> pooled;
    for (size_t i = 0; i < x.size(); ++i) {
        pooled.emplace_back(x[i], i);
    }
    for (size_t j = 0; j < y.size(); ++j) {
        pooled.emplace_back(y[j], x.size() + j);
    }
    std::sort(pooled.begin(), pooled.end());
    PooledRanks result;
    result.ranks.resize(pooled.size());
    size_t first = 0;
    while (first < pooled.size()) {
        size_t end = first + 1;
        while (end < pooled.size() && pooled[end].first == pooled[first].first) {
            ++end;
        }
        const double meanRank = (static_cast<double>(first + 1) + static_cast<double>(end)) / 2.0;
        for (size_t k = first; k < end; ++k) {
            result.ranks[pooled[k].second] = meanRank;
        }
        const double tied = static_cast<double>(end - first);
        result.tieTerm += tied * tied * tied - tied;
        first = end;
    }
    return result;
}

bool anyTie(const std::vector<double>& x, const std::vector<double>& y)
{
    std::vector<double> all(x);
    all.insert(all.end(), y.begin(), y.end());
    std::sort(all.begin(), all.end());
    return std::adjacent_find(all.begin(), all.end()) != all.end();
}

// How many of the C(m + n, m) orderings of m x's and n y's without ties give
// each U from 0 to mn. Removing the largest value gives the recurrence
// f(i, j, k) = f(i - 1, j, k - j) + f(i, j - 1, k); only additions, so the
// counts keep full relative precision in doubles.
std::vector<double> exactUCounts(size_t m, size_t n)
{
    const size_t small = std::min(m, n);
    const size_t large = std::max(m, n);
    std::vector<std::vector<double>> counts(small + 1, std::vector<double>(small * large + 1, 0.0));
    for (std::vector<double>& row : counts) {
        row[0] = 1; // f(i, 0): U is 0
    }
    for (size_t j = 1; j <= large; ++j) {
        for (size_t i = 1; i <= small; ++i) {
            for (size_t k = i * j; k >= j; --k) {
                counts[i][k] += counts[i - 1][k - j];
            }
        }
    }
    return counts[small];
}

// P(U <= k) under the exact distribution.
double exactCdf(const std::vector<double>& counts, double k)
{
    double below = 0;
    double total = 0;
    for (size_t u = 0; u < counts.size(); ++u) {
        total += counts[u];
        if (static_cast<double>(u) <= k) {
            below += counts[u];
        }
    }
    return below / total;
}

// U's standard deviation under the null hypothesis, corrected for ties.
double uDeviation(size_t m, size_t n, double tieTerm)
{
    const double mm = static_cast<double>(m);
    const double nn = static_cast<double>(n);
    const double all = mm + nn;
    return std::sqrt(mm * nn / 12.0 * ((all + 1) - tieTerm / (all * (all - 1))));
}

} // namespace

RankMethod rankMethodFor(const std::vector<double>& x, const std::vector<double>& y)
{
    if (x.size() > exactSampleLimit && y.size() > exactSampleLimit) {
        return RankMethod::Normal;
    }
    return anyTie(x, y) ? RankMethod::Normal : RankMethod::Exact;
}

RankTest mannWhitneyU(const std::vector<double>& x, const std::vector<double>& y)
{
    RankTest test;
    if (x.empty() || y.empty()) {
        return test;
    }
    const size_t m = x.size();
    const size_t n = y.size();
    const PooledRanks pooled = rankPooled(x, y);
    double rankSumX = 0;
    for (size_t i = 0; i < m; ++i) {
        rankSumX += pooled.ranks[i];
    }
    const double pairs = static_cast<double>(m) * static_cast<double>(n);
    test.u = rankSumX - static_cast<double>(m) * static_cast<double>(m + 1) / 2.0;
    // Two-sided: twice the upper tail beyond the larger of U and its mirror.
    const double larger = std::max(test.u, pairs - test.u);
    test.method = rankMethodFor(x, y);
    double tail = 0;
    if (test.method == RankMethod::Exact) {
        // P(U >= larger) = P(U <= mn - larger): the distribution is symmetric.
        tail = exactCdf(exactUCounts(m, n), pairs - larger);
    } else {
        const double deviation = uDeviation(m, n, pooled.tieTerm);
        // Every value tied: no evidence either way.
        tail = deviation > 0 ? 0.5 * std::erfc((larger - pairs / 2.0 - 0.5) / deviation / std::sqrt(2.0)) : 0.5;
    }
    test.pValue = std::min(1.0, 2.0 * tail);
    return test;
}

double smallestPValue(int m, int n)
{
    // C(m + n, m) built up as a product; in doubles, exact enough far beyond
    // any count of runs.
    double orderings = 1;
    for (int i = 1; i <= m; ++i) {
        orderings = orderings * static_cast<double>(n + i) / static_cast<double>(i);
    }
    // Stored as a double before anyone compares it: x87 maths (the 32-bit
    // builds) would keep 2/20 with more bits than the 0.1 it is held against
    // and find it just below.
    volatile double smallest = 2.0 / orderings;
    return std::min(1.0, static_cast<double>(smallest));
}

std::optional<ShiftInterval> hodgesLehmannInterval(const std::vector<double>& x, const std::vector<double>& y,
                                                   double alpha)
{
    if (x.empty() || y.empty()) {
        return std::nullopt;
    }
    ShiftInterval interval;
    const size_t m = x.size();
    const size_t n = y.size();
    const size_t pairs = m * n;
    interval.method = rankMethodFor(x, y);
    long long k = 0;
    if (interval.method == RankMethod::Exact) {
        const std::vector<double> counts = exactUCounts(m, n);
        // The largest k with P(U <= k - 1) <= alpha / 2.
        while (static_cast<size_t>(k) < pairs && exactCdf(counts, static_cast<double>(k)) <= alpha / 2) {
            ++k;
        }
    } else {
        const double deviation = uDeviation(m, n, rankPooled(x, y).tieTerm);
        k = static_cast<long long>(
            std::floor(static_cast<double>(pairs) / 2.0 + 0.5 - normalQuantile(1 - alpha / 2) * deviation));
        // Never past the middle, so that the bounds stay in order.
        k = std::min(k, static_cast<long long>((pairs + 1) / 2));
    }
    if (k < 1) {
        return std::nullopt;
    }
    std::vector<double> differences;
    differences.reserve(pairs);
    for (double before : x) {
        for (double after : y) {
            differences.push_back(after - before);
        }
    }
    std::sort(differences.begin(), differences.end());
    interval.low = differences[static_cast<size_t>(k) - 1];
    interval.high = differences[pairs - static_cast<size_t>(k)];
    return interval;
}

double normalQuantile(double p)
{
    // Acklam's rational approximation (relative error below 1.2e-9), then
    // one Halley step on erfc to full double precision.
    static const double a[] = {-3.969683028665376e+01, 2.209460984245205e+02, -2.759285104469687e+02,
                               1.383577518672690e+02,  -3.066479806614716e+01, 2.506628277459239e+00};
    static const double b[] = {-5.447609879822406e+01, 1.615858368580409e+02, -1.556989798598866e+02,
                               6.680131188771972e+01,  -1.328068155288572e+01};
    static const double c[] = {-7.784894002430293e-03, -3.223964580411365e-01, -2.400758277161838e+00,
                               -2.549732539343734e+00, 4.374664141464968e+00,  2.938163982698783e+00};
    static const double d[] = {7.784695709041462e-03, 3.224671290700398e-01, 2.445134137142996e+00,
                               3.754408661907416e+00};
    const double lowTail = 0.02425;
    double z = 0;
    if (p < lowTail || p > 1 - lowTail) {
        const double q = std::sqrt(-2 * std::log(p < lowTail ? p : 1 - p));
        z = (((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5])
            / ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
        if (p > lowTail) {
            z = -z;
        }
    } else {
        const double q = p - 0.5;
        const double r = q * q;
        z = (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) * q
            / (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1);
    }
    const double pi = 3.14159265358979323846;
    const double error = 0.5 * std::erfc(-z / std::sqrt(2.0)) - p;
    const double step = error * std::sqrt(2 * pi) * std::exp(z * z / 2);
    return z - step / (1 + z * step / 2);
}

} // namespace host_tool
