#include "case_run.h"

#include "report_reading.h"

#include "common/contract_report.h"
#include "common/contract_words.h"
#include "host/child_process.h"
#include "host/report_lines.h"

#include <chrono>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace host_tool {

namespace {

// A name that the module's command-line scan reads as no option and no keyword.
const char reportName[] = "REPORT.TXT";
const char moduleMessageName[] = "MODULE-STDERR.TXT";

// A stopped module ends after its current step of about a second; a RAM step
// over 1 GB takes a few.
constexpr double stopWaitSeconds = 10.0;
constexpr double watchIntervalSeconds = 0.25;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Asks the module to stop as a host does (WM_QUIT, SIGTERM) and kills it when
// it does not end in time. True when it ended by itself.
bool stopModule(tarne_host::ChildProcess& process, int& exitCode)
{
    const Clock::time_point asked = Clock::now();
    while (secondsSince(asked) < stopWaitSeconds) {
        // Asked again every half second: a Windows module that has no message
        // queue yet cannot receive the first.
        process.requestStop();
        if (process.wait(0.5, exitCode)) {
            return true;
        }
    }
    process.kill();
    exitCode = -1;
    return false;
}

std::string latestResultLine(const std::string& reportPath)
{
    tarne_host::ReportLines lines;
    std::string ignored;
    if (!tarne_host::readReportLines(reportPath, lines, ignored)) {
        return std::string();
    }
    for (auto line = lines.lines.rbegin(); line != lines.lines.rend(); ++line) {
        for (const char* key :
             {contract::mflopsKey, contract::averageKey, contract::readWriteKey, contract::readOnlyKey}) {
            if (line->rfind(std::string(key) + "=", 0) == 0) {
                return *line;
            }
        }
    }
    return std::string();
}

std::string firstLineOfFile(const std::string& path)
{
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

tarne_host::ChildLaunch moduleLaunch(const CaseSpec& spec, const RunSetup& setup)
{
    tarne_host::ChildLaunch launch;
    launch.program = setup.modulePath;
    launch.arguments = moduleArguments(spec, setup.marker, setup.seconds);
    launch.workingDirectory = setup.folder;
    launch.errorOutputPath = (fs::path(setup.folder) / moduleMessageName).string();
    launch.core = setup.core;
    return launch;
}

// Waits for the module's end, telling watch about its progress, and stops it
// when the sweep is stopped or its deadline passes.
RunEnd watchRun(tarne_host::ChildProcess& process, const RunSetup& setup, const std::string& reportPath,
                const RunWatcher& watch, const StopCheck& stopRequested, RunRecord& record)
{
    const Clock::time_point start = Clock::now();
    const double deadline = setup.seconds + setup.grace;
    RunEnd end = RunEnd::ByItself;
    double nextWatch = 0;
    for (;;) {
        if (process.wait(0.05, record.exitCode)) {
            record.ended = true;
            break;
        }
        const double elapsed = secondsSince(start);
        if (stopRequested()) {
            end = RunEnd::Interrupted;
            record.ended = stopModule(process, record.exitCode);
            break;
        }
        if (elapsed >= deadline) {
            end = RunEnd::Hung;
            record.ended = stopModule(process, record.exitCode);
            record.detail = "still running after " + std::to_string(static_cast<int>(deadline)) + " s, "
                            + (record.ended ? "stopped" : "killed");
            break;
        }
        if (watch && elapsed >= nextWatch) {
            watch(elapsed, latestResultLine(reportPath));
            nextWatch = elapsed + watchIntervalSeconds;
        }
    }
    record.seconds = secondsSince(start);
    // Ctrl-C on a terminal reaches the module too, which may end before the
    // host has seen it: that run was stopped as well.
    if (end == RunEnd::ByItself && record.exitCode != 0 && stopRequested()) {
        end = RunEnd::Interrupted;
    }
    return end;
}

void keepReport(const std::string& reportPath, const RunSetup& setup)
{
    std::error_code ignored;
    if (!setup.keptReportPath.empty() && fs::exists(reportPath, ignored)) {
        fs::copy_file(reportPath, setup.keptReportPath, fs::copy_options::overwrite_existing, ignored);
    }
}

} // namespace

std::vector<std::string> moduleArguments(const CaseSpec& spec, const std::string& marker, int seconds)
{
    std::vector<std::string> words = {marker, testWord(spec.test), setWord(spec.set)};
    if (spec.test != Test::Cpu) {
        words.push_back(std::string(1, contract::sizeKbOption));
        words.push_back(std::to_string(spec.sizeKb));
    }
    words.insert(words.end(), {std::string(1, contract::secondsOption), std::to_string(seconds),
                               std::string(1, contract::reportPathOption), reportName});
    return words;
}

RunRecord runCase(const CaseSpec& spec, int repetition, const RunSetup& setup, const RunWatcher& watch,
                  const StopCheck& stopRequested)
{
    RunRecord record;
    record.repetition = repetition;
    std::error_code ignored;
    fs::remove_all(setup.folder, ignored);
    fs::create_directories(setup.folder, ignored);

    const tarne_host::ChildLaunch launch = moduleLaunch(spec, setup);
    record.commandLine = tarne_host::ChildProcess::commandLine(launch);
    const std::string reportPath = (fs::path(setup.folder) / reportName).string();
    tarne_host::ChildProcess process;
    std::string error;
    if (process.start(launch, error)) {
        const RunEnd end = watchRun(process, setup, reportPath, watch, stopRequested, record);
        judgeRun(reportPath, spec.test, end, firstLineOfFile(launch.errorOutputPath), record);
        keepReport(reportPath, setup);
    } else {
        record.outcome = Outcome::Failed;
        record.detail = "cannot start the module: " + error;
    }
    fs::remove_all(setup.folder, ignored);
    return record;
}

} // namespace host_tool
