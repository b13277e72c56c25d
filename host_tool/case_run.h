#pragma once
// One module run of one case: started in a scratch folder of its own,
// watched while it goes on, stopped at its deadline or when the sweep is
// stopped, and judged by its report.
#include "results.h"

#include <functional>
#include <string>

namespace host_tool {

struct RunSetup {
    std::string modulePath;
    std::string marker;
    int seconds = 1;
    double grace = 60.0;   // beyond seconds, before the run counts as hung
    int core = -1;         // -1: not pinned
    std::string folder;    // created for the run and removed after it
    std::string keptReportPath; // where the report is copied, when not empty
};

// Told about four times a second while the module runs: seconds since its
// start, and the latest result line its report has flushed ("" before any).
using RunWatcher = std::function<void(double elapsedSeconds, const std::string& latestResult)>;

// The module's command line for a case, after the program name.
std::vector<std::string> moduleArguments(const CaseSpec& spec, const std::string& marker, int seconds);

// Asked while the module runs: true once the sweep has been asked to stop.
using StopCheck = std::function<bool()>;

RunRecord runCase(const CaseSpec& spec, int repetition, const RunSetup& setup, const RunWatcher& watch,
                  const StopCheck& stopRequested);

} // namespace host_tool
