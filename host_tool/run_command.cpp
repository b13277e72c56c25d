#include "commands.h"

#include "plot.h"
#include "progress.h"
#include "results_csv.h"
#include "results_json.h"
#include "results_table.h"
#include "set_probe.h"
#include "stop_request.h"
#include "sweep.h"
#include "system_facts.h"

#include "host/module_location.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace host_tool {

namespace {

bool hasAll(const std::vector<std::string>& words)
{
    return std::find(words.begin(), words.end(), "all") != words.end();
}

std::vector<Test> chosenTests(const std::vector<std::string>& words)
{
    if (hasAll(words)) {
        return allTests();
    }
    std::vector<Test> tests;
    for (Test test : allTests()) {
        for (const std::string& word : words) {
            Test named;
            if (testFromWord(word, named) && named == test) {
                tests.push_back(test);
                break;
            }
        }
    }
    return tests;
}

// The named sets, or for "all" those the module accepts on this processor.
bool chosenSets(const RunOptions& options, const std::string& modulePath, const std::string& marker,
                const std::string& scratch, std::vector<InstructionSet>& sets, std::string& error)
{
    if (hasAll(options.sets)) {
        if (!probeSets(modulePath, marker, (fs::path(scratch) / "probe").string(), sets, error)) {
            return false;
        }
        if (sets.empty()) {
            error = "the module refused every instruction set; is " + marker + " its marker word?";
            return false;
        }
        return true;
    }
    sets.clear();
    for (InstructionSet set : allSets()) {
        for (const std::string& word : options.sets) {
            InstructionSet named;
            if (setFromWord(word, named) && named == set) {
                sets.push_back(set);
                break;
            }
        }
    }
    return true;
}

bool writeOutputs(const RunOptions& options, const SweepResult& sweep, const std::string& toolCommandLine,
                  int& plotExitCode)
{
    bool written = true;
    std::string error;
    const nlohmann::ordered_json document = sweepToJson(sweep, toolCommandLine);
    if (!options.jsonPath.empty() && !writeTextFile(options.jsonPath, document.dump(2) + "\n", error)) {
        std::fprintf(stderr, "tarne_host: %s\n", error.c_str());
        written = false;
    }
    if (!options.csvPath.empty() && !writeTextFile(options.csvPath, sweepToCsv(sweep), error)) {
        std::fprintf(stderr, "tarne_host: %s\n", error.c_str());
        written = false;
    }
    plotExitCode = 0;
    if (!options.plotPath.empty()) {
        ResultsFile results;
        results.path = options.jsonPath.empty() ? "results" : options.jsonPath;
        std::string message;
        plotExitCode = resultsFromJson(document, results, message) ? plotResults({results}, options.plotPath, message) : 1;
        if (plotExitCode != 0) {
            std::fprintf(stderr, "%s\n", message.c_str());
        }
    }
    return written;
}

} // namespace

int runCommand(const RunOptions& options, const std::string& toolCommandLine)
{
    installStopRequest();
    SweepSettings settings;
    std::error_code problem;
    // Absolute: every run starts in a scratch folder of its own.
    settings.modulePath = options.module.empty() ? tarne_host::moduleNextToThisProgram()
                                                 : fs::absolute(options.module, problem).string();
    settings.marker = options.marker.empty() ? TARNE_MARKER_WORD : options.marker;
    settings.seconds = options.seconds;
    settings.repetitions = options.repetitions;
    settings.grace = options.grace;
    settings.core = options.core;
    settings.reportsDirectory = options.reportsDirectory;
    settings.scratchFolder = (fs::temp_directory_path() / ("tarne_host-" + std::to_string(thisProcessId()))).string();

    if (!fs::is_regular_file(settings.modulePath, problem)) {
        std::fprintf(stderr, "tarne_host: no module at %s (--module names another)\n", settings.modulePath.c_str());
        return 2;
    }
    if (!settings.reportsDirectory.empty()) {
        fs::create_directories(settings.reportsDirectory, problem);
        if (!fs::is_directory(settings.reportsDirectory, problem)) {
            std::fprintf(stderr, "tarne_host: cannot create the folder %s\n", settings.reportsDirectory.c_str());
            return 2;
        }
    }

    SizeRequest sizes;
    std::vector<InstructionSet> sets;
    std::vector<CaseSpec> cases;
    std::string error;
    const bool planned = parseSizeWords(options.sizes, sizes, error)
                         && chosenSets(options, settings.modulePath, settings.marker, settings.scratchFolder, sets, error)
                         && planCases(chosenTests(options.tests), sets, sizes, cases, error);
    if (!planned) {
        std::fprintf(stderr, "tarne_host: %s\n", error.c_str());
        fs::remove_all(settings.scratchFolder, problem);
        return 2;
    }

    Progress progress(stderr);
    const SweepResult sweep = runSweep(cases, settings, progress);
    fs::remove_all(settings.scratchFolder, problem);
    std::fputs(sweepTable(sweep).c_str(), stdout);
    std::fflush(stdout);
    int plotExitCode = 0;
    const bool written = writeOutputs(options, sweep, toolCommandLine, plotExitCode);
    stopHandled();

    if (sweep.interrupted) {
        return stopExitCode();
    }
    if (sweepFailed(sweep)) {
        return 1;
    }
    return written && plotExitCode == 0 ? 0 : 2;
}

} // namespace host_tool
