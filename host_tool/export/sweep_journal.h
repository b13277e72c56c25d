#pragma once
// A results file read back whole, runs and all, so that a sweep it holds the
// start of can be taken up again (run --resume). Every field is read with
// its type and range checked; what is wrong is named in one line.
#include "host_tool/machine/core_order.h"
#include "host_tool/machine/fingerprint.h"
#include "host_tool/machine/noise_guard.h"
#include "host_tool/model/cases.h"
#include "host_tool/sweep/plan.h"
#include "host_tool/sweep/sweep.h"

#include <optional>
#include <string>
#include <vector>

namespace host_tool {

// What the file says its sweep was asked to do, to be held against the
// command line that takes it up again.
struct RecordedSettings {
    int seconds = 0;
    int repetitions = 0;
    int warmupRounds = 0;
    std::optional<double> untilCvPercent;
    std::optional<int> maxRepetitions;
    int pinnedCore = -1; // -1: not pinned
    std::vector<int> copyCounts;
    std::vector<int> cores; // the order copies take; empty: unpinned
    std::string modulePath;
    std::optional<std::string> latencyPath; // none in a file from before the latency probe
    std::string marker;
    std::optional<std::string> moduleSha256;
};

struct SweepJournal {
    bool complete = false; // when true, nothing below is read
    std::string commandLine;
    RecordedSettings settings;
    std::vector<CaseSpec> plan;
    std::vector<SkippedCase> skipped;
    Fingerprint fingerprint;
    std::vector<NoiseWarning> warnings;
    // The finished runs of each plan case, repetitions 1 to n; a run the
    // stop interrupted is left out, to be run again.
    SweepSoFar soFar;
};

// The sweep a results file's document holds (read with readJsonFile);
// false with one line naming the field when it is not results of this
// version, or holds a field of the wrong type or range, a case outside its
// plan or a case's runs out of order.
bool sweepJournalFromJson(const nlohmann::ordered_json& document, SweepJournal& journal, std::string& error);

} // namespace host_tool
