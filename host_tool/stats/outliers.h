#pragma once
// Tukey's fences over a case's final figures: a run outside them is marked
// as an outlier, never dropped; the median stays the case's figure.
#include "host_tool/model/results.h"

#include <optional>
#include <vector>

namespace host_tool {

// Quartiles by linear interpolation between the closest ranks (the default
// of numpy.percentile, type 7 of Hyndman and Fan): with sorted figures
// v[0..n-1], the quartile q sits at position q (n - 1). The fences lie 1.5
// interquartile ranges beyond the quartiles.
// None without a figure.
std::optional<Fences> tukeyFences(std::vector<double> figures);

// A run with a final figure outside its case's fences.
bool isOutlier(const std::optional<Fences>& fences, const RunRecord& run);

// The cases whose first round's run is an outlier below the lower fence, as
// when a machine ramps its clock up during the first runs.
int casesWithLowFirstRun(const std::vector<CaseResult>& cases);

} // namespace host_tool
