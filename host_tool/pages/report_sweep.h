#pragma once
// The report of one sweep: per test its figures against the working-set size
// (CPU as bars), the scaling with copies, the cases' table, the noise
// warnings and the machine's fingerprint.
#include "host_tool/pages/report_page.h"
#include "host_tool/model/result_file.h"

#include <vector>

namespace host_tool {

std::vector<ReportSection> sweepSections(const ResultsFile& file);

// The cases' table alone: median, min, max, CV, outliers, ERR lines,
// efficiency where the file has several counts of copies, and the failures
// with their reasons. HTML.
std::string casesTableHtml(const ResultsFile& file);

} // namespace host_tool
