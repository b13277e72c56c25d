#pragma once
// The report of a comparison: per case the ratio new/old with its interval,
// coloured by the verdict compare gave it, the table with the p-values, what
// tells the two machines apart, and each file's noise warnings.
#include "host_tool/analysis/compare.h"
#include "host_tool/pages/report_page.h"

#include <string>
#include <vector>

namespace host_tool {

// The class a case's row and point carry: "verdict-slower", "verdict-faster",
// "verdict-same", "verdict-too-few-runs" or, without a verdict, "verdict-none".
std::string verdictClass(Verdict verdict);

std::vector<ReportSection> comparisonSections(const Comparison& comparison, const ResultsFile& older,
                                              const ResultsFile& newer);

} // namespace host_tool
