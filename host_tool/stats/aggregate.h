#pragma once
#include "host_tool/model/results.h"

#include <vector>

namespace host_tool {

// Median, extremes, mean and coefficient of variation of the final figures
// of a case's runs, their Tukey fences and outliers, and the ERR=1 lines of
// all of them. Runs without a final
// figure count for nothing but their ERR lines.
Aggregate aggregateRuns(const std::vector<RunRecord>& runs);

// The middle value, or the mean of the two middle ones; values must not be
// empty.
double medianOf(std::vector<double> values);

} // namespace host_tool
