#pragma once
// One run of one case: its module copies started together, each pinned to
// its core and in a scratch folder of its own, watched while they go on,
// stopped at their deadline, when a copy fails or when the sweep is
// stopped, and judged by their reports.
#include "host_tool/model/results.h"

#include <functional>
#include <string>
#include <vector>

namespace host_tool {

// One copy of the module in a run.
struct CopySetup {
    CaseSpec spec;              // what it runs: the run's case, or a loaded LAT case's loader
    std::string program;        // the module, or tarne_latency for LAT
    int seconds = 1;            // its -T
    CorePlace place;            // core -1: not pinned
    std::string folder;         // created for the copy and removed after it
    std::string keptReportPath; // where the report is copied, when not empty
};

struct RunSetup {
    std::string marker;
    int seconds = 1;       // the case's; a loader's own may be longer
    double grace = 60.0;   // beyond the longest copy's seconds, before the run counts as hung
    std::vector<CopySetup> copies; // at least one
};

// Told about four times a second while the module runs: seconds since its
// start, and the latest result line the first copy's report has flushed
// ("" before any).
using RunWatcher = std::function<void(double elapsedSeconds, const std::string& latestResult)>;

// The module's command line for a case, after the program name.
std::vector<std::string> moduleArguments(const CaseSpec& spec, const std::string& marker, int seconds);

// Asked while the module runs: true once the sweep has been asked to stop.
using StopCheck = std::function<bool()>;

RunRecord runCase(const CaseSpec& spec, int repetition, const RunSetup& setup, const RunWatcher& watch,
                  const StopCheck& stopRequested);

} // namespace host_tool
