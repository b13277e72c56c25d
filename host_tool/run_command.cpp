/*
 * Carries out one run from its settings to the process's exit code. prepareRun checks the settings
 * and fills the list of cases, runSweep measures them, and then the table goes to stdout and
 * writeOutputs produces the files and the picture. Messages go to stderr, so stdout holds nothing
 * but the table.
 */
#include "commands.h"

#include "case_run.h"
#include "output_check.h"
#include "outliers.h"
#include "plan.h"
#include "plot.h"
#include "progress.h"
#include "results_csv.h"
#include "results_json.h"
#include "results_table.h"
#include "set_probe.h"
#include "stop_request.h"
#include "sweep.h"

#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace host_tool {

namespace {

// Each output is tried even if one before it failed. The picture's result is kept apart from the
// return value, which covers the JSON and CSV files only.
bool writeOutputs(const RunSettings& settings, const SweepResult& sweep, const std::string& toolCommandLine,
                  int& plotExitCode)
{
    bool written = true;
    std::string error;
    // Built even when no JSON file is wanted, because the picture is drawn from this document,
    // read back as a loaded file would be.
    const nlohmann::ordered_json document = sweepToJson(sweep, settings, toolCommandLine);
    if (!settings.jsonPath.empty() && !writeTextFile(settings.jsonPath, document.dump(2) + "\n", error)) {
        std::fprintf(stderr, "tarne_host: %s\n", error.c_str());
        written = false;
    }
    if (!settings.csvPath.empty() && !writeTextFile(settings.csvPath, sweepToCsv(sweep), error)) {
        std::fprintf(stderr, "tarne_host: %s\n", error.c_str());
        written = false;
    }
    plotExitCode = 0;
    if (!settings.plotPath.empty()) {
        ResultsFile results;
        // plotResults takes the name of the curves from this path, hence a stand-alone word when
        // there is no file.
        results.path = settings.jsonPath.empty() ? "results" : settings.jsonPath;
        std::string message;
        plotExitCode =
            resultsFromJson(document, results, message) ? plotResults({results}, settings.plotPath, message) : 1;
        if (plotExitCode != 0) {
            std::fprintf(stderr, "%s\n", message.c_str());
        }
    }
    return written;
}

// The module exists, every output can be written and the plan holds: the
// checks that end a run with 2 before its sweep starts.
bool prepareRun(const RunSettings& settings, std::vector<CaseSpec>& cases, std::string& error)
{
    std::error_code problem;
    // With the error_code argument a path that cannot be examined gives false instead of an
    // exception, and so ends in the same message.
    if (!fs::is_regular_file(settings.modulePath, problem)) {
        error = "no module at " + settings.modulePath + " (--module names another)";
        return false;
    }
    if (!checkOutputs(settings, error)) {
        return false;
    }
    // Lets planRun ask which sets are accepted without knowing the module. The probe's folder lies
    // inside the scratch folder, so runCommand removes it along with the rest. The captured
    // references need to last only for the call below.
    const SetProbe probe = [&](std::vector<InstructionSet>& accepted, std::string& message) {
        return probeSets(settings.modulePath, settings.marker, (fs::path(settings.scratchFolder) / "probe").string(),
                         accepted, message);
    };
    return planRun(settings, probe, cases, error);
}

// A first round slower than the rest, case after case, says more about the
// machine than about the cases; warm-up rounds keep it out of the results.
void warnOfLowFirstRound(const SweepResult& sweep, int warmupRounds)
{
    const int cases = casesWithLowFirstRun(sweep.cases);
    if (cases > 0) {
        std::fprintf(stderr,
                     "tarne_host: the first round's runs are outliers in %d case%s: the machine may have been "
                     "ramping its clock; try %s\n",
                     cases, cases == 1 ? "" : "s", warmupRounds == 0 ? "--warmup 1" : "more --warmup rounds");
    }
}

} // namespace

// Takes the settings by value, as completeRunSettings changes them; the checks and the sweep must
// see the completed ones.
int runCommand(RunSettings settings, const std::string& toolCommandLine)
{
    installStopRequest();
    completeRunSettings(settings);
    std::vector<CaseSpec> cases;
    std::string error;
    std::error_code ignored;
    if (!prepareRun(settings, cases, error)) {
        std::fprintf(stderr, "tarne_host: %s\n", error.c_str());
        // The probe may already have used the scratch folder when a later check fails.
        fs::remove_all(settings.scratchFolder, ignored);
        return 2;
    }

    Progress progress(stderr);
    const SweepSteps steps{runCase, stopRequested};
    const SweepResult sweep = runSweep(cases, settings, steps, progress);
    fs::remove_all(settings.scratchFolder, ignored);
    // Printed and flushed before any file is written, so the figures are on screen even if an
    // output or gnuplot fails.
    std::fputs(sweepTable(sweep, settings).c_str(), stdout);
    std::fflush(stdout);
    warnOfLowFirstRound(sweep, settings.warmup);
    int plotExitCode = 0;
    const bool written = writeOutputs(settings, sweep, toolCommandLine, plotExitCode);
    stopHandled();

    // The first condition that holds decides: an interrupted sweep hides failed runs, and failed
    // runs hide an unwritten file. Table and files have been dealt with by then in all cases.
    if (sweep.interrupted) {
        return stopExitCode();
    }
    if (sweepFailed(sweep)) {
        return 1;
    }
    // plotResults's 1 and plotExitNoGnuplot both end as 2 here, the same as a file that could not
    // be written.
    return written && plotExitCode == 0 ? 0 : 2;
}

} // namespace host_tool
