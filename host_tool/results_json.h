#pragma once
// The results as JSON (shape in docs/result-format.md), and the part of
// them that compare and plot read back.
#include "sweep.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace host_tool {

constexpr const char* resultsFormat = "tarne_host results";
// Version 2 adds the copies of every run; version 1 files are read as
// results of one copy.
constexpr int resultsVersion = 2;

nlohmann::ordered_json sweepToJson(const SweepResult& sweep, const RunSettings& settings,
                                   const std::string& toolCommandLine);

bool writeTextFile(const std::string& path, const std::string& text, std::string& error);

struct CaseSummary {
    CaseSpec spec;
    bool hasMedian = false;
    double median = 0;
    double min = 0;
    double max = 0;
    bool failed = false;
    std::vector<double> figures; // the runs' final figures, in run order
};

struct ResultsFile {
    std::string path;
    std::vector<CaseSummary> cases;
    std::vector<CacheLevel> caches;
    std::string host;         // the machine's name, as the file gives it
    bool interrupted = false; // the sweep was stopped before its end
    int pinnedCore = -1;      // the core every run was pinned to; -1: none
    std::string build;        // tarne_host's version and commit; "" when the file does not say
    nlohmann::ordered_json fingerprint; // null when the file holds none
};

// False with a message when the file cannot be read, is not JSON, or is not
// results of this format and version.
bool loadResultsFile(const std::string& path, ResultsFile& results, std::string& error);
bool resultsFromJson(const nlohmann::ordered_json& document, ResultsFile& results, std::string& error);

} // namespace host_tool
