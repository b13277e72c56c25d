/*
 * Derives the fences of a case from its figures, holds single runs against them and counts the
 * cases that started slow.
 */
#include "host_tool/stats/outliers.h"

#include <algorithm>

namespace host_tool {

namespace {

// For {10, 20, 30, 40} and q = 0.25 the position is 0.75, which gives 10 + 0.75 * 10 = 17.5.
double quantileOfSorted(const std::vector<double>& sorted, double q)
{
    const double position = q * static_cast<double>(sorted.size() - 1);
    const size_t below = static_cast<size_t>(position);
    // No upper neighbour to interpolate with: a single figure, or q = 1.
    if (below + 1 >= sorted.size()) {
        return sorted.back();
    }
    return sorted[below] + (position - static_cast<double>(below)) * (sorted[below + 1] - sorted[below]);
}

} // namespace

std::optional<Fences> tukeyFences(std::vector<double> figures)
{
    if (figures.empty()) {
        return std::nullopt;
    }
    std::sort(figures.begin(), figures.end());
    const double lower = quantileOfSorted(figures, 0.25);
    const double upper = quantileOfSorted(figures, 0.75);
    // With quartiles 17.5 and 32.5 the reach is 22.5, so the fences are -5 and 55.
    const double reach = 1.5 * (upper - lower);
    return Fences{lower - reach, upper + reach};
}

bool isOutlier(const std::optional<Fences>& fences, const RunRecord& run)
{
    if (!fences || !run.finalFigure) {
        return false;
    }
    const double figure = static_cast<double>(*run.finalFigure);
    // A figure on a fence is inside. If both quartiles are 100, the fences are too, and 99 is an
    // outlier.
    return figure < fences->low || figure > fences->high;
}

int casesWithLowFirstRun(const std::vector<CaseResult>& cases)
{
    int count = 0;
    for (const CaseResult& result : cases) {
        for (const RunRecord& run : result.runs) {
            // isOutlier comes first because it ensures that fences and figure exist before they
            // are dereferenced.
            if (run.repetition == 1 && isOutlier(result.aggregate.fences, run)
                && static_cast<double>(*run.finalFigure) < result.aggregate.fences->low) {
                ++count;
            }
        }
    }
    return count;
}

} // namespace host_tool
