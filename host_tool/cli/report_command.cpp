// tarne_host report: one HTML page of result files. One file is its sweep,
// two (or one and --baseline) their comparison, three or more (or --fleet,
// or a folder) the fleet. Declared in commands.h.
#include "host_tool/cli/commands.h"

#include "host_tool/pages/compare_report.h"
#include "host_tool/pages/fleet_report.h"
#include "host_tool/base/file_output.h"
#include "host_tool/cli/output_check.h"
#include "host_tool/pages/html_text.h"
#include "host_tool/pages/report_machine.h"
#include "host_tool/pages/report_sweep.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace host_tool {

namespace {

constexpr double fleetDefaultThreshold = 10.0;

int refuse(const std::string& message)
{
    std::fprintf(stderr, "tarne_host: %s\n", message.c_str());
    return 2;
}

bool anyFolder(const std::vector<std::string>& paths)
{
    return std::any_of(paths.begin(), paths.end(), [](const std::string& path) {
        std::error_code ignored;
        return std::filesystem::is_directory(path, ignored);
    });
}

int writePage(const std::string& path, const std::string& page, const std::string& what)
{
    std::string error;
    if (!replaceFile(path, page, error)) {
        return refuse(error);
    }
    std::printf("report: %s written to %s\n", what.c_str(), path.c_str());
    return 0;
}

int fleetReport(const std::vector<std::string>& paths, const ReportOptions& options)
{
    const Fleet fleet = assessFleet(paths, options.thresholdPercent.value_or(fleetDefaultThreshold));
    const bool anyRead = std::any_of(fleet.machines.begin(), fleet.machines.end(), [](const FleetMachine& machine) {
        return machine.state != MachineState::Missing && machine.state != MachineState::Unreadable;
    });
    if (!anyRead) {
        return refuse("no result file of the fleet can be read");
    }
    const std::string title = "Fleet of " + std::to_string(fleet.machines.size()) + " machines";
    const std::string lead = std::to_string(paths.size()) + " result files, one per machine; a machine's ratio is "
                             "its median over the fleet's median of the machines that count.";
    return writePage(options.outputPath, reportPage(title, lead, fleetSections(fleet)), "fleet");
}

int comparisonReport(const std::string& oldPath, const std::string& newPath, const ReportOptions& options)
{
    ResultsFile older;
    ResultsFile newer;
    std::string error;
    if (!loadResultsFile(oldPath, older, error) || !loadResultsFile(newPath, newer, error)) {
        return refuse(error);
    }
    const Comparison comparison = compareResults(older, newer, options.thresholdPercent.value_or(CompareOptions().thresholdPercent),
                                                 options.alpha);
    const std::string title = "Comparison of " + std::filesystem::path(newPath).filename().string() + " with "
                              + std::filesystem::path(oldPath).filename().string();
    const std::string lead = "old: " + fileLineHtml(older) + "<br>new: " + fileLineHtml(newer);
    return writePage(options.outputPath, reportPage(title, lead, comparisonSections(comparison, older, newer)),
                     "comparison");
}

int sweepReport(const std::string& path, const ReportOptions& options)
{
    ResultsFile file;
    std::string error;
    if (!loadResultsFile(path, file, error)) {
        return refuse(error);
    }
    const std::string title = "Sweep on " + (file.host.empty() ? std::string("a machine not named") : file.host);
    const std::string lead = fileLineHtml(file) + "<br>" + commandLineHtml(file);
    return writePage(options.outputPath, reportPage(title, lead, sweepSections(file)), "sweep");
}

} // namespace

int reportCommand(const ReportOptions& options)
{
    const bool fleet = options.fleet || anyFolder(options.inputPaths)
                       || (options.baselinePath.empty() && options.inputPaths.size() >= 3);
    if (!options.baselinePath.empty() && (fleet || options.inputPaths.size() != 1)) {
        return refuse("--baseline takes one result file to compare with it, not a fleet");
    }
    const std::vector<std::string> paths = fleet ? fleetFiles(options.inputPaths) : options.inputPaths;
    if (paths.empty()) {
        return refuse("no result files (*.json) in the folders given");
    }
    std::vector<NamedFile> inputs;
    for (const std::string& path : paths) {
        inputs.push_back({"result file", path});
    }
    if (!options.baselinePath.empty()) {
        inputs.push_back({"baseline", options.baselinePath});
    }
    std::string refusal;
    if (!distinctFiles({{"report", options.outputPath}}, inputs, refusal)) {
        return refuse(refusal);
    }
    if (fleet) {
        return fleetReport(paths, options);
    }
    if (!options.baselinePath.empty()) {
        return comparisonReport(options.baselinePath, paths[0], options);
    }
    if (paths.size() == 2) {
        return comparisonReport(paths[0], paths[1], options);
    }
    return sweepReport(paths[0], options);
}

} // namespace host_tool
