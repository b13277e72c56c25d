/*
 * Runs the compare, plot and fleet commands, from their options to the exit code. Each checks its
 * output paths against its inputs before it reads a result file for its work, so a refused path
 * costs no work and overwrites no input. Messages go to stderr and tables to stdout. For compare
 * and fleet, 0 means nothing was found, 1 a slowdown or an unhealthy fleet, and 2 that the command
 * itself could not do its job.
 */
#include "host_tool/cli/commands.h"

#include "host_tool/base/file_output.h"
#include "host_tool/cli/output_check.h"
#include "host_tool/analysis/compare.h"
#include "host_tool/analysis/compare_json.h"
#include "host_tool/analysis/fleet.h"
#include "host_tool/pictures/fleet_plot.h"
#include "host_tool/pictures/plot.h"
#include "host_tool/export/results_csv.h"
#include "host_tool/export/results_json.h"

#include <cstdio>

namespace host_tool {

int compareCommand(const CompareOptions& options)
{
    ResultsFile older;
    ResultsFile newer;
    std::string error;
    if (!distinctFiles({{"JSON", options.jsonPath}}, {{"old", options.oldPath}, {"new", options.newPath}}, error)) {
        std::fprintf(stderr, "tarne_host: %s\n", error.c_str());
        return 2;
    }
    // The old file is loaded first and the || stops at the first failure, so error describes just
    // one file.
    if (!loadResultsFile(options.oldPath, older, error) || !loadResultsFile(options.newPath, newer, error)) {
        std::fprintf(stderr, "tarne_host: %s\n", error.c_str());
        return 2;
    }
    // Checked before comparing, so that no table is printed for two different machines; the
    // message lists the differing facts, separated by semicolons.
    if (options.sameMachine) {
        const std::vector<FactDifference> differences = differingFacts(older, newer, {"processor", "memory"});
        if (!differences.empty()) {
            std::string message = "not the same machine (--same-machine):";
            for (size_t i = 0; i < differences.size(); ++i) {
                message += (i == 0 ? " " : "; ") + differenceText(differences[i]);
            }
            std::fprintf(stderr, "tarne_host: %s\n", message.c_str());
            return 2;
        }
    }
    const Comparison comparison = compareResults(older, newer, options.thresholdPercent, options.alpha);
    std::fputs(comparison.table.c_str(), stdout);
    // The table is already out, so a failed JSON write loses only the file; its 2 takes the place
    // of the slowdown's 1.
    if (!options.jsonPath.empty()
        && !replaceFile(options.jsonPath, comparisonToJson(comparison).dump(2) + "\n", error)) {
        std::fprintf(stderr, "tarne_host: %s\n", error.c_str());
        return 2;
    }
    return comparison.slowdown ? 1 : 0;
}

int plotCommand(const PlotOptions& options)
{
    std::vector<ResultsFile> files;
    std::vector<NamedFile> inputs;
    for (const std::string& path : options.inputPaths) {
        inputs.push_back({"result file", path});
    }
    const std::vector<NamedFile> outputs = {{"picture", options.outputPath}};
    std::string refusal;
    if (!checkPicture(options.outputPath, options.dataFolder, refusal) || !distinctFiles(outputs, inputs, refusal)) {
        std::fprintf(stderr, "tarne_host: %s\n", refusal.c_str());
        return 2;
    }
    for (const std::string& path : options.inputPaths) {
        ResultsFile results;
        std::string error;
        if (!loadResultsFile(path, results, error)) {
            std::fprintf(stderr, "tarne_host: %s\n", error.c_str());
            return 2;
        }
        // A sweep that was cut short is reported but still plotted, unlike a file that cannot be
        // loaded, which ends the command.
        if (!unfinishedSweep(results).empty()) {
            std::fprintf(stderr, "tarne_host: %s: %s: its curves hold the runs it finished\n", path.c_str(),
                         unfinishedSweep(results).c_str());
        }
        files.push_back(results);
    }
    std::string message;
    const int exitCode = plotResults(files, options.outputPath, options.dataFolder, message);
    if (exitCode != 0) {
        std::fprintf(stderr, "%s\n", message.c_str());
    }
    return exitCode;
}

int fleetCommand(const FleetOptions& options)
{
    // The inputs may be folders, so they are expanded first; the check for distinct files below
    // needs the real list.
    const std::vector<std::string> paths = fleetFiles(options.inputPaths);
    if (paths.empty()) {
        std::fprintf(stderr, "tarne_host: no result files (*.json) in the folders given\n");
        return 2;
    }
    std::vector<NamedFile> inputs;
    for (const std::string& path : paths) {
        inputs.push_back({"result file", path});
    }
    const std::vector<NamedFile> outputs = {
        {"JSON", options.jsonPath}, {"CSV", options.csvPath}, {"picture", options.plotPath}};
    std::string refusal;
    if (!checkPicture(options.plotPath, options.plotDataFolder, refusal) || !distinctFiles(outputs, inputs, refusal)) {
        std::fprintf(stderr, "tarne_host: %s\n", refusal.c_str());
        return 2;
    }
    const Fleet fleet = assessFleet(paths, options.thresholdPercent);
    std::fputs(fleetTable(fleet).c_str(), stdout);
    // stdout may be buffered while stderr is not; flushing keeps the table ahead of any message
    // below when both go to one place.
    std::fflush(stdout);
    // A failed output clears this but does not end the command, so the remaining outputs are still
    // tried.
    bool done = true;
    std::string error;
    if (!options.jsonPath.empty() && !replaceFile(options.jsonPath, fleetToJson(fleet).dump(2) + "\n", error)) {
        std::fprintf(stderr, "tarne_host: %s\n", error.c_str());
        done = false;
    }
    if (!options.csvPath.empty() && !replaceFile(options.csvPath, fleetToCsv(fleet), error)) {
        std::fprintf(stderr, "tarne_host: %s\n", error.c_str());
        done = false;
    }
    if (!options.plotPath.empty()) {
        std::string message;
        if (plotFleet(fleet, options.plotPath, options.plotDataFolder, message) != 0) {
            std::fprintf(stderr, "%s\n", message.c_str());
            done = false;
        }
    }
    // A failed output outranks the verdict: an unhealthy fleet whose CSV could not be written
    // gives 2, not 1.
    if (!done) {
        return 2;
    }
    return fleetUnhealthy(fleet) ? 1 : 0;
}

} // namespace host_tool
