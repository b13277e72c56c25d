#pragma once
// Runs every case of a sweep, repetitions round-robin over the cases (every
// case once, then every case again), so that a drift of the machine's speed
// spreads over all cases instead of biasing one.
#include "cases.h"
#include "progress.h"
#include "results.h"
#include "system_facts.h"

#include <string>
#include <vector>

namespace host_tool {

struct SweepSettings {
    std::string modulePath;
    std::string marker;
    int seconds = 5;
    int repetitions = 3;
    double grace = 60.0;
    int core = -1;
    std::string reportsDirectory; // empty: reports are not kept
    std::string scratchFolder;    // where the runs' folders are made
};

struct SweepResult {
    SweepSettings settings;
    std::string date; // when the sweep began, ISO 8601 UTC
    std::string hostName;
    std::vector<CacheLevel> caches;
    std::vector<CaseResult> cases; // the cases with at least one run, in plan order
    int plannedRuns = 0;
    int finishedRuns = 0; // runs that ended by themselves or were stopped as hung
    bool interrupted = false;
    double wallSeconds = 0;
    // Host time between the end of one run and the start of the next.
    int overheadGaps = 0;
    double overheadMeanMs = 0;
    double overheadMaxMs = 0;
};

// The name of a kept report: "RAM_SSE2_64K_r1.txt", "CPU_SSE_r2.txt".
std::string keptReportName(const CaseSpec& spec, int repetition);

SweepResult runSweep(const std::vector<CaseSpec>& cases, const SweepSettings& settings, Progress& progress);

// True when a run of any case failed.
bool sweepFailed(const SweepResult& sweep);

} // namespace host_tool
