#pragma once
// Two result files side by side: per case the two medians and their ratio.
#include "results_json.h"

#include <string>

namespace host_tool {

struct Comparison {
    std::string table;
    bool slowdown = false; // a case's median fell by more than the threshold
};

// Higher figures are better for every test, so a slowdown is a ratio
// new/old below 1 - thresholdPercent/100.
Comparison compareResults(const ResultsFile& older, const ResultsFile& newer, double thresholdPercent);

} // namespace host_tool
