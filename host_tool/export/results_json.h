#pragma once
// The results as JSON (docs/result-format.md), and the part of them that
// compare, plot and fleet read back.
#include "host_tool/model/result_file.h"
#include "host_tool/sweep/sweep.h"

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

// False with a message when the file cannot be read, is not JSON, or is not
// results of this format and version.
bool loadResultsFile(const std::string& path, ResultsFile& results, std::string& error);
bool resultsFromJson(const nlohmann::ordered_json& document, ResultsFile& results, std::string& error);

} // namespace host_tool
