#pragma once
// A result file as compare, plot and fleet read it back: per case its
// identity, aggregates and final figures, and the machine it ran on.
#include "host_tool/machine/fingerprint.h"
#include "host_tool/machine/noise_guard.h"
#include "host_tool/machine/system_facts.h"
#include "host_tool/model/cases.h"

#include <optional>
#include <string>
#include <vector>

namespace host_tool {

struct CaseSummary {
    CaseSpec spec;
    std::optional<double> median; // none without a final figure
    std::optional<double> min;    // the median where the file gives no extremes
    std::optional<double> max;
    bool failed = false;
    std::vector<double> figures; // the runs' final figures, in run order
    // What the report shows beside the figures; empty where the file does not say.
    int runs = 0;                     // runs recorded
    std::optional<double> cv;         // sample standard deviation over mean
    int outliers = 0;                 // runs outside Tukey's fences
    int errCount = 0;                 // ERR=1 lines over every run
    std::optional<double> efficiency; // aggregate(k) / (k x aggregate(1))
    std::optional<double> loadMedianMbs; // a loaded LAT case: its loaders' summed bandwidth, the median
    std::vector<std::string> failures; // per run that did not end ok: "run 2: refused: ..."
};

struct ResultsFile {
    std::string path;
    std::vector<CaseSummary> cases;
    std::vector<CacheLevel> caches;
    std::string host;         // the machine's name, as the file gives it
    bool interrupted = false; // the sweep was stopped before its end
    bool complete = true;     // false: written while the sweep went on, or when it was stopped
    int pinnedCore = -1;      // the core every run was pinned to; -1: none
    std::string build;        // tarne_host's version and commit; "" when the file does not say
    std::optional<Fingerprint> fingerprint; // none in files written before fingerprints
    std::string date;                        // the sweep's start, UTC, as the file gives it
    std::string commandLine;                 // tarne_host's, as the file gives it
    std::vector<NoiseWarning> warnings;      // what made the figures unreliable
};

// Why a file's sweep did not reach its end, as compare, plot and fleet name
// it: "its sweep was stopped before the end", or "its sweep has not finished
// (...)" for a file kept while it ran; "" for a complete file.
std::string unfinishedSweep(const ResultsFile& file);

} // namespace host_tool
