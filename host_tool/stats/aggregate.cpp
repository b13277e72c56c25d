/*
 * Reduces the runs of one case to its summary figures. Runs are gone through twice, since the
 * fences need all figures before a single run can be held against them.
 */
#include "host_tool/stats/aggregate.h"

#include "host_tool/model/copies.h"
#include "host_tool/stats/outliers.h"

#include <algorithm>
#include <cmath>

namespace host_tool {

// Sorts its own copy, so the caller's order stays. {4, 1, 3, 2} gives (2 + 3) / 2 = 2.5.
double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

Aggregate aggregateRuns(const std::vector<RunRecord>& runs)
{
    Aggregate aggregate;
    std::vector<double> figures;
    for (const RunRecord& run : runs) {
        // Counted before the test for a figure, so a run that broke off still adds its ERR lines.
        aggregate.errCount += errLineCount(run);
        if (run.finalFigure) {
            figures.push_back(static_cast<double>(*run.finalFigure));
        }
    }
    aggregate.count = static_cast<int>(figures.size());
    if (figures.empty()) {
        return aggregate;
    }
    aggregate.fences = tukeyFences(figures);
    for (const RunRecord& run : runs) {
        aggregate.outliers += isOutlier(aggregate.fences, run) ? 1 : 0;
    }
    // Sorted for the extremes, which are then the first and last element.
    std::sort(figures.begin(), figures.end());
    aggregate.median = medianOf(figures);
    aggregate.min = figures.front();
    aggregate.max = figures.back();
    double sum = 0;
    for (double figure : figures) {
        sum += figure;
    }
    const double mean = sum / static_cast<double>(figures.size());
    aggregate.mean = mean;
    // Keeps both divisions below from dividing by zero.
    if (figures.size() >= 2 && mean != 0) {
        double squares = 0;
        for (double figure : figures) {
            squares += (figure - mean) * (figure - mean);
        }
        // For 90, 100 and 110 the mean is 100 and the squares add up to 200; 200 / 2 gives a
        // deviation of 10 and a cv of 0.1.
        const double deviation = std::sqrt(squares / static_cast<double>(figures.size() - 1));
        aggregate.cv = deviation / mean;
    }
    return aggregate;
}

} // namespace host_tool
