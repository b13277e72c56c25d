#pragma once
// The parts of the report that say what a result file ran on and under what:
// a line naming the file, the machine's fingerprint as a table of facts, and
// the noise warnings of its sweep.
#include "host_tool/model/result_file.h"

#include <string>

namespace host_tool {

// "host h, 2026-12-16T21:21:08Z, tarne_host 1.0.0 abc, file x.json": HTML.
std::string fileLineHtml(const ResultsFile& file);

// Every fact the fingerprint records, with its unit; "not recorded" for the
// rest. HTML.
std::string fingerprintHtml(const ResultsFile& file);

// The command line of tarne_host that wrote the file, or "". HTML.
std::string commandLineHtml(const ResultsFile& file);

// One line per warning, or a line saying there were none. HTML.
std::string warningsHtml(const ResultsFile& file);

// "23 noise warnings: load, hypervisor, busy-process x21", or "no noise
// warning". HTML.
std::string warningsSummaryHtml(const ResultsFile& file);

} // namespace host_tool
