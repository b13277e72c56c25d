#pragma once
// The command line of tarne_host: the subcommands run, compare, plot, fleet,
// reference and check and their options, through CLI11.
#include "host_tool/sweep/run_settings.h"

#include <CLI/CLI.hpp>

#include <optional>
#include <string>
#include <vector>

namespace host_tool {

struct CompareOptions {
    std::string oldPath;
    std::string newPath;
    double thresholdPercent = 5.0;
    double alpha = 0.05;
    std::string jsonPath;
    bool sameMachine = false; // a difference in processor or memory is an error
};

struct PlotOptions {
    std::vector<std::string> inputPaths;
    std::string outputPath;
    std::string dataFolder; // where the gnuplot script and data are kept, when given
};

struct FleetOptions {
    std::vector<std::string> inputPaths; // result files, or folders of them
    double thresholdPercent = 10.0;
    std::string jsonPath;
    std::string csvPath;
    std::string plotPath;
    std::string plotDataFolder; // where the gnuplot script and data are kept, when given
};

struct ReferenceOptions {
    std::vector<std::string> inputPaths; // healthy machines' result files, or folders of them
    std::string outputPath;
    std::string kind; // every machine's kind; empty: from each fingerprint
    double floorPercent = 5.0;
    double spreadFactor = 1.5;
};

struct CheckOptions {
    std::string referencePath;
    std::vector<std::string> inputPaths; // result files, or folders of them
    std::string kind; // every machine's kind; empty: from each fingerprint
    std::string jsonPath;
};

struct ReportOptions {
    std::vector<std::string> inputPaths; // result files, or folders of them for a fleet
    std::string outputPath;
    std::string baselinePath;            // compared with the one input
    bool fleet = false;                  // the fleet view whatever the count of files
    std::optional<double> thresholdPercent; // compare's or fleet's default where not given
    double alpha = 0.05;
};

struct Options {
    RunSettings run;
    CompareOptions compare;
    PlotOptions plot;
    FleetOptions fleet;
    ReferenceOptions reference;
    CheckOptions check;
    ReportOptions report;
    CLI::App* runCommand = nullptr;
    CLI::App* compareCommand = nullptr;
    CLI::App* plotCommand = nullptr;
    CLI::App* fleetCommand = nullptr;
    CLI::App* referenceCommand = nullptr;
    CLI::App* checkCommand = nullptr;
    CLI::App* reportCommand = nullptr;
};

// Declares the subcommands and their options on app, bound to options.
void declareOptions(CLI::App& app, Options& options);

} // namespace host_tool
