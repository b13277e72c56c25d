#pragma once
// Runs every case of a sweep, repetitions round-robin over the cases (every
// case once, then every case again), so that a drift of the machine's speed
// spreads over all cases instead of biasing one.
#include "host_tool/sweep/case_run.h"
#include "host_tool/model/cases.h"
#include "host_tool/machine/fingerprint.h"
#include "host_tool/machine/noise_guard.h"
#include "host_tool/sweep/plan.h"
#include "host_tool/sweep/progress.h"
#include "host_tool/model/results.h"
#include "host_tool/sweep/run_settings.h"
#include "host_tool/machine/system_facts.h"

#include <functional>
#include <string>
#include <vector>

namespace host_tool {

// Host time between the end of one run and the start of the next.
struct HostOverhead {
    int gaps = 0;
    double meanMs = 0;
    double maxMs = 0;
};

struct SweepResult {
    std::string date; // when the sweep began, ISO 8601 UTC
    std::string hostName;
    std::vector<CacheLevel> caches;
    std::vector<CaseResult> cases; // the cases with at least one run, in plan order
    int plannedRuns = 0;  // recorded runs, with the rounds --until-cv added
    int warmupRuns = 0;   // planned warm-up runs, not recorded
    int finishedRuns = 0; // runs that ended by themselves or were stopped as hung
    bool interrupted = false;
    // Every planned run was made: false while the sweep goes on and when it
    // was stopped, so that a file written on the way is never taken for the
    // end's.
    bool complete = false;
    std::vector<CaseSpec> plan; // the cases the sweep runs, in order
    double wallSeconds = 0;
    HostOverhead overhead;
    // Filled by the run command: the cases not run for want of memory.
    std::vector<SkippedCase> skipped;
    // Filled by the run command around the sweep: the machine, and what made
    // its figures unreliable.
    Fingerprint fingerprint;
    std::vector<NoiseWarning> warnings;
};

// What the sweep asks of the world around it: one module run of a case, and
// whether the sweep has been asked to stop. Handed in, so that the sweep
// itself starts no process and reads no global.
// recorded, when given, hears the sweep so far at its start and after every
// recorded run that finished, so that its results can be kept as it goes.
struct SweepSteps {
    std::function<RunRecord(const CaseSpec&, int repetition, const RunSetup&, const RunWatcher&, const StopCheck&)>
        runCase;
    StopCheck stopRequested;
    std::function<void(const SweepResult&)> recorded;
};

// A sweep taken up again: what its file kept. The runs of each case (in
// plan order) are its repetitions 1 to n, finished; the sweep runs only the
// others, and its times go on from wallSeconds.
struct SweepSoFar {
    std::string date;
    double wallSeconds = 0;
    std::vector<std::vector<RunRecord>> runsOfCase;
};

SweepResult runSweep(const std::vector<CaseSpec>& cases, const RunSettings& settings, const SweepSteps& steps,
                     Progress& progress, const SweepSoFar& earlier = {});

// The name of a kept report: "RAM_SSE2_64K_r1.txt", "CPU_SSE_r2.txt"; with
// several copies, each copy's (0-based here): "RAM_SSE2_64K_x2_r1_c2.txt".
std::string keptReportName(const CaseSpec& spec, int repetition, int copy = 0);

// What one run is given: the settings and, per copy, its core (from the
// settings' core order; --core for one copy), its folder under the scratch
// folder and, with --keep-reports, where its report is kept.
RunSetup runSetupFor(const RunSettings& settings, const CaseSpec& spec, int repetition);

// The gaps between consecutive runs (in run order), from their starts and
// lengths.
HostOverhead hostOverhead(const std::vector<RunRecord>& finished);

// True when a run of any case failed.
bool sweepFailed(const SweepResult& sweep);

} // namespace host_tool
