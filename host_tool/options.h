#pragma once
// The command line of tarne_host: the subcommands run, compare and plot and
// their options, through CLI11.
#include <CLI/CLI.hpp>

#include <string>
#include <vector>

namespace host_tool {

struct RunOptions {
    std::vector<std::string> tests{"all"};
    std::vector<std::string> sets{"all"};
    std::vector<std::string> sizes{"all"};
    int seconds = 5;
    int repetitions = 3;
    std::string module;     // empty: the module beside tarne_host
    std::string marker;     // empty: the word this build was configured with
    int core = -1;          // -1: not pinned
    double grace = 60.0;    // seconds a run may last beyond its own before it counts as hung
    std::string jsonPath;
    std::string csvPath;
    std::string plotPath;
    std::string reportsDirectory; // where every run's report is kept, when given
};

struct CompareOptions {
    std::string oldPath;
    std::string newPath;
    double thresholdPercent = 5.0;
};

struct PlotOptions {
    std::vector<std::string> inputPaths;
    std::string outputPath;
};

struct Options {
    RunOptions run;
    CompareOptions compare;
    PlotOptions plot;
    CLI::App* runCommand = nullptr;
    CLI::App* compareCommand = nullptr;
    CLI::App* plotCommand = nullptr;
};

// Declares the subcommands and their options on app, bound to options.
void declareOptions(CLI::App& app, Options& options);

} // namespace host_tool
