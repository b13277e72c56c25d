#include "host_tool/cli/commands.h"

#include "host_tool/base/file_output.h"
#include "host_tool/base/scratch_folder.h"
#include "host_tool/sweep/case_run.h"
#include "host_tool/machine/fingerprint.h"
#include "host_tool/machine/noise_guard.h"
#include "host_tool/cli/output_check.h"
#include "host_tool/cli/resume_check.h"
#include "host_tool/export/json_input.h"
#include "host_tool/export/sweep_journal.h"
#include "host_tool/stats/outliers.h"
#include "host_tool/sweep/plan.h"
#include "host_tool/pictures/plot.h"
#include "host_tool/sweep/progress.h"
#include "host_tool/sweep/quick_check.h"
#include "host_tool/export/results_csv.h"
#include "host_tool/export/results_json.h"
#include "host_tool/export/results_table.h"
#include "host_tool/sweep/set_probe.h"
#include "host_tool/sweep/stop_request.h"
#include "host_tool/sweep/sweep.h"
#include "host_tool/machine/system_facts.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace host_tool {

namespace {

// What the run command adds to the sweep's results: the machine, what made
// its figures unreliable and the cases set aside before it began.
struct SweepFrame {
    Fingerprint fingerprint;
    std::vector<NoiseWarning> warnings;
    std::vector<SkippedCase> skipped;
};

SweepResult framed(SweepResult sweep, const SweepFrame& frame)
{
    sweep.fingerprint = frame.fingerprint;
    sweep.warnings = frame.warnings;
    sweep.skipped = frame.skipped;
    return sweep;
}

// Keeps the JSON file current while the sweep goes on, replaced whole each
// time, so that a kill of any kind leaves every finished run in it. A write
// that fails is said once; the next run's tries again, and so does the end's.
class JsonKeeper {
public:
    JsonKeeper(const RunSettings& settings, const SweepFrame& frame, const std::string& toolCommandLine)
        : settings_(settings), frame_(frame), toolCommandLine_(toolCommandLine)
    {
    }

    void keep(const SweepResult& soFar)
    {
        if (settings_.jsonPath.empty()) {
            return;
        }
        std::string error;
        const std::string text = sweepToJson(framed(soFar, frame_), settings_, toolCommandLine_).dump(2) + "\n";
        if (!replaceFile(settings_.jsonPath, text, error) && !failed_) {
            std::fprintf(stderr, "tarne_host: %s (the sweep goes on and writes it again after the next run)\n",
                         error.c_str());
            failed_ = true;
        }
    }

private:
    const RunSettings& settings_;
    const SweepFrame& frame_;
    const std::string& toolCommandLine_;
    bool failed_ = false;
};

bool writeOutputs(const RunSettings& settings, const SweepResult& sweep, const std::string& toolCommandLine,
                  int& plotExitCode)
{
    bool written = true;
    std::string error;
    const nlohmann::ordered_json document = sweepToJson(sweep, settings, toolCommandLine);
    if (!settings.jsonPath.empty() && !replaceFile(settings.jsonPath, document.dump(2) + "\n", error)) {
        std::fprintf(stderr, "tarne_host: %s\n", error.c_str());
        written = false;
    }
    if (!settings.csvPath.empty() && !replaceFile(settings.csvPath, sweepToCsv(sweep), error)) {
        std::fprintf(stderr, "tarne_host: %s\n", error.c_str());
        written = false;
    }
    plotExitCode = 0;
    if (!settings.plotPath.empty()) {
        ResultsFile results;
        results.path = settings.jsonPath.empty() ? "results" : settings.jsonPath;
        std::string message;
        plotExitCode = resultsFromJson(document, results, message)
                           ? plotResults({results}, settings.plotPath, settings.plotDataFolder, message)
                           : 1;
        if (plotExitCode != 0) {
            std::fprintf(stderr, "%s\n", message.c_str());
        }
    }
    return written;
}

// On standard error, so that the table on standard output stays clean.
void printWarnings(const std::vector<NoiseWarning>& warnings)
{
    for (const NoiseWarning& warning : warnings) {
        std::fprintf(stderr, "tarne_host: warning: %s\n", warning.detail.c_str());
    }
}

// A results file there whose sweep was stopped or killed before its end.
bool holdsUnfinishedSweep(const std::string& path)
{
    std::error_code problem;
    ResultsFile file;
    std::string unreadable;
    return !path.empty() && fs::exists(path, problem) && loadResultsFile(path, file, unreadable)
           && !unfinishedSweep(file).empty();
}

// The module exists, every output can be written, the machine is quiet
// where --require-quiet asks it to be, the copies have their cores and the
// plan holds: the checks that end a run with 2 before its sweep starts. The
// machine's fingerprint and the conditions seen in it come back in any case,
// and the cases whose copies do not fit in memory are set aside.
bool prepareRun(RunSettings& settings, std::vector<CaseSpec>& cases, std::vector<SkippedCase>& skipped,
                Fingerprint& fingerprint, std::vector<NoiseWarning>& warnings, std::string& error)
{
    std::error_code problem;
    if (!fs::is_regular_file(settings.modulePath, problem)) {
        error = "no module at " + settings.modulePath + " (--module names another)";
        return false;
    }
    // The loaders' buffer far beyond the caches, by the quick check's rule.
    const int loadSizeKb = quickCheckSizes(cacheLevels(-1)).beyondCachesKb;
    if (!checkOutputs(settings, error) || !planLoad(settings, loadSizeKb, error)
        || !planCopies(settings, machineTopology(), error)) {
        return false;
    }
    if (settings.resumePath.empty() && holdsUnfinishedSweep(settings.jsonPath)) {
        // Hours of runs are worth a word more than a new sweep's start.
        error = settings.jsonPath + " holds a sweep that has not finished: add --resume " + settings.jsonPath
                + " to continue it, or remove the file to start again";
        return false;
    }
    fingerprint = machineFingerprint();
    addModuleIdentity(fingerprint, settings.modulePath);
    warnings = preSweepWarnings(fingerprint);
    if (settings.requireQuiet && !unaccepted(warnings, settings.acceptedNoise).empty()) {
        printWarnings(warnings);
        error = "not run: the machine is not quiet (--require-quiet)";
        return false;
    }
    const SetProbe probe = [&](std::vector<InstructionSet>& accepted, std::string& message) {
        return probeSets(settings.modulePath, settings.marker, (fs::path(settings.scratchFolder) / "probe").string(),
                         accepted, message);
    };
    if (!planRun(settings, probe, cases, error)) {
        return false;
    }
    const bool latency = std::any_of(cases.begin(), cases.end(), [](const CaseSpec& c) { return c.test == Test::Lat; });
    if (latency && !fs::is_regular_file(settings.latencyPath, problem)) {
        error = "no latency program at " + settings.latencyPath + " (--latency names another)";
        return false;
    }
    if (const std::optional<NoiseWarning> vm = latencyOnVmWarning(fingerprint, latency)) {
        warnings.push_back(*vm);
    }
    // A control group's limit binds where it is below what the system has free.
    std::optional<long long> availableKb = fingerprint.memoryAvailableKb;
    if (const std::optional<long long> limitKb = memoryLimitKb()) {
        availableKb = availableKb ? std::min(*availableKb, *limitKb) : *limitKb;
    }
    if (availableKb) {
        skipCasesBeyondMemory(cases, *availableKb, skipped);
    }
    return true;
}

// On standard error, before the sweep: what will not run, and why.
void printSkipped(const std::vector<SkippedCase>& skipped)
{
    for (const SkippedCase& entry : skipped) {
        std::fprintf(stderr, "tarne_host: %s skipped: its copies need %lld MB of memory, %lld MB are available\n",
                     caseName(entry.spec).c_str(), entry.neededKb / 1024, entry.availableKb / 1024);
    }
}

// False, after naming each on standard error, when --keep-reports could
// not keep some of the reports: an output asked for is lost.
bool printReportsNotKept(const SweepResult& sweep)
{
    bool kept = true;
    for (const CaseResult& result : sweep.cases) {
        for (const RunRecord& run : result.runs) {
            for (const std::string& notKept : run.reportsNotKept) {
                std::fprintf(stderr, "tarne_host: the report of %s #%d was not kept: %s\n",
                             caseName(result.spec).c_str(), run.repetition, notKept.c_str());
                kept = false;
            }
        }
    }
    return kept;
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

// --resume FILE: FILE is the JSON output, and holds a sweep that did not
// reach its end.
bool openResumedFile(RunSettings& settings, SweepJournal& journal, std::string& error)
{
    if (!settings.jsonPath.empty() && !sameFile(settings.jsonPath, settings.resumePath)) {
        error = "--json names " + settings.jsonPath + ", not the file --resume continues, " + settings.resumePath;
        return false;
    }
    settings.jsonPath = settings.resumePath;
    nlohmann::ordered_json document;
    if (!readJsonFile(settings.resumePath, document, error)) {
        error = "cannot resume: " + error;
        return false;
    }
    if (!sweepJournalFromJson(document, journal, error)) {
        error = "cannot resume " + settings.resumePath + ": " + error;
        return false;
    }
    if (journal.complete) {
        error = "cannot resume " + settings.resumePath + ": its sweep is complete";
        return false;
    }
    return true;
}

// A resumed sweep runs the file's plan, with its machine and command line;
// of the conditions seen now, those the file does not name yet join its.
void takeUpFile(const SweepJournal& journal, std::vector<CaseSpec>& cases, SweepFrame& frame,
                std::string& commandLine)
{
    cases = journal.plan;
    frame.skipped = journal.skipped;
    frame.fingerprint = journal.fingerprint;
    std::vector<NoiseWarning> warnings = journal.warnings;
    for (const NoiseWarning& now : frame.warnings) {
        const bool named = std::any_of(warnings.begin(), warnings.end(),
                                       [&](const NoiseWarning& w) { return w.condition == now.condition; });
        if (!named) {
            warnings.push_back(now);
        }
    }
    frame.warnings = warnings;
    commandLine = journal.commandLine;
}

int finishedRuns(const SweepSoFar& soFar)
{
    int runs = 0;
    for (const std::vector<RunRecord>& ofCase : soFar.runsOfCase) {
        runs += static_cast<int>(ofCase.size());
    }
    return runs;
}

// The sweep, with every process's time taken at its start and after each
// run (not during one, where reading them would compete with the module),
// for the processes that competed with the modules.
SweepResult sweepWatchingProcesses(const std::vector<CaseSpec>& cases, const RunSettings& settings,
                                   const SweepSoFar& earlier, JsonKeeper& keeper,
                                   std::vector<NoiseWarning>& busyProcesses)
{
    BusyProcessWatch busy(static_cast<long>(thisProcessId()));
    const auto start = std::chrono::steady_clock::now();
    const auto sampleProcesses = [&] {
        busy.sample(processCpuTimes(), std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    };
    sampleProcesses();
    const auto runAndSample = [&](const CaseSpec& spec, int repetition, const RunSetup& setup,
                                  const RunWatcher& watch, const StopCheck& stop) {
        const RunRecord record = runCase(spec, repetition, setup, watch, stop);
        sampleProcesses();
        return record;
    };
    Progress progress(stderr);
    const SweepSteps steps{runAndSample, stopRequested, [&keeper](const SweepResult& soFar) { keeper.keep(soFar); }};
    SweepResult sweep = runSweep(cases, settings, steps, progress, earlier);
    busyProcesses = busy.warnings();
    return sweep;
}

} // namespace

int runCommand(RunSettings settings, const std::string& toolCommandLine)
{
    installStopRequest();
    completeRunSettings(settings);
    std::string error;
    settings.scratchFolder = newScratchFolder("tarne_host", error);
    if (settings.scratchFolder.empty()) {
        std::fprintf(stderr, "tarne_host: %s\n", error.c_str());
        return 2;
    }
    if (settings.quick) {
        const QuickSizes sizes = quickCheckSizes(cacheLevels(-1));
        applyQuickCheck(settings, sizes);
        std::fprintf(stderr, "tarne_host: %s\n", quickCheckText(sizes).c_str());
    }
    std::vector<CaseSpec> cases;
    SweepFrame frame;
    SweepJournal journal;
    std::string commandLine = toolCommandLine;
    std::error_code ignored;
    const bool resuming = !settings.resumePath.empty();
    bool ready = (!resuming || openResumedFile(settings, journal, error))
                 && prepareRun(settings, cases, frame.skipped, frame.fingerprint, frame.warnings, error);
    if (ready && resuming) {
        std::vector<CaseSpec> planned = cases;
        for (const SkippedCase& entry : frame.skipped) {
            planned.push_back(entry.spec);
        }
        ready = sameSweepSettings(journal, settings, planned, frame.fingerprint.moduleSha256, error);
        if (!ready) {
            error = "cannot resume " + settings.resumePath + ": " + error;
        }
    }
    if (!ready) {
        std::fprintf(stderr, "tarne_host: %s\n", error.c_str());
        fs::remove_all(settings.scratchFolder, ignored);
        return 2;
    }
    printWarnings(frame.warnings);
    if (resuming) {
        takeUpFile(journal, cases, frame, commandLine);
        std::fprintf(stderr, "tarne_host: resuming %s: %d runs were finished, the sweep makes the rest\n",
                     settings.resumePath.c_str(), finishedRuns(journal.soFar));
    }
    printSkipped(frame.skipped);

    std::vector<NoiseWarning> busyProcesses;
    JsonKeeper keeper(settings, frame, commandLine);
    std::string noSteal;
    const std::optional<CpuTicks> ticksAtStart = currentCpuTicks(noSteal);
    SweepResult sweep = sweepWatchingProcesses(cases, settings, journal.soFar, keeper, busyProcesses);
    fs::remove_all(settings.scratchFolder, ignored);
    frame.fingerprint.loadAtEnd = currentLoadAverage();
    const std::optional<CpuTicks> ticksAtEnd = currentCpuTicks(noSteal);
    frame.fingerprint.stealPercent =
        ticksAtStart && ticksAtEnd ? stealPercentBetween(*ticksAtStart, *ticksAtEnd) : std::nullopt;
    frame.fingerprint.stealAbsent =
        frame.fingerprint.stealPercent ? std::nullopt
                                       : std::optional<std::string>(noSteal.empty() ? "no time passed" : noSteal);
    // Said after the table with the busy processes: both are seen only at the end.
    if (const std::optional<NoiseWarning> steal = stealWarning(frame.fingerprint)) {
        busyProcesses.push_back(*steal);
    }
    frame.warnings.insert(frame.warnings.end(), busyProcesses.begin(), busyProcesses.end());
    sweep = framed(sweep, frame);
    // The files first: nothing that happens to the terminal may lose them.
    int plotExitCode = 0;
    const bool written = writeOutputs(settings, sweep, commandLine, plotExitCode);
    stopHandled();
    std::fputs(sweepTable(sweep, settings).c_str(), stdout);
    std::fflush(stdout);
    warnOfLowFirstRound(sweep, settings.warmup);
    // After the table, which a terminal shows right below the progress line.
    printWarnings(busyProcesses);
    const bool reportsKept = printReportsNotKept(sweep);

    if (sweep.interrupted) {
        return stopExitCode();
    }
    if (sweepFailed(sweep)) {
        return 1;
    }
    return written && reportsKept && plotExitCode == 0 ? 0 : 2;
}

} // namespace host_tool
