#include "host_tool/sweep/case_run.h"

#include "host_tool/model/copies.h"
#include "host_tool/sweep/report_reading.h"

#include "common/contract_latency.h"
#include "common/contract_report.h"
#include "common/contract_words.h"
#include "host/child_process.h"
#include "host/report_lines.h"

#include <algorithm>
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
constexpr double chainLookSeconds = 0.005;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string latestResultLine(const std::string& reportPath)
{
    module_host::ReportLines lines;
    std::string ignored;
    if (!module_host::readReportLines(reportPath, lines, ignored)) {
        return std::string();
    }
    for (auto line = lines.lines.rbegin(); line != lines.lines.rend(); ++line) {
        for (const char* key :
             {contract::mflopsKey, contract::averageKey, contract::readWriteKey, contract::readOnlyKey,
              contract::nanosecondsKey, contract::averageNanosecondsKey}) {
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

module_host::ChildLaunch moduleLaunch(const RunSetup& setup, const CopySetup& copy)
{
    module_host::ChildLaunch launch;
    launch.program = copy.program;
    launch.arguments = moduleArguments(copy.spec, setup.marker, copy.seconds);
    launch.workingDirectory = copy.folder;
    launch.errorOutputPath = (fs::path(copy.folder) / moduleMessageName).string();
    launch.core = copy.place.core;
    return launch;
}

// Empty when the report was kept, or none was asked for or written; else
// the kept path and the system's reason.
std::string keepReport(const std::string& reportPath, const CopySetup& copy)
{
    std::error_code problem;
    if (copy.keptReportPath.empty() || !fs::exists(reportPath, problem)) {
        return "";
    }
    fs::copy_file(reportPath, copy.keptReportPath, fs::copy_options::overwrite_existing, problem);
    return problem ? copy.keptReportPath + ": " + problem.message() : "";
}

// The copies of one run while they go on: started one right after the
// other, each judged as soon as it ends; a copy that fails has the others
// stopped at once, since their sum means nothing any more.
class CopiesRun {
public:
    CopiesRun(const CaseSpec& spec, int repetition, const RunSetup& setup)
        : spec_(spec), setup_(setup), copies_(setup.copies.size()), processes_(setup.copies.size()),
          running_(setup.copies.size(), false), starts_(setup.copies.size())
    {
        for (size_t i = 0; i < copies_.size(); ++i) {
            const CopySetup& copy = setup.copies[i];
            std::error_code ignored;
            fs::remove_all(copy.folder, ignored);
            fs::create_directories(copy.folder, ignored);
            copies_[i].place = copy.place;
            copies_[i].run.repetition = repetition;
            copies_[i].run.commandLine = module_host::ChildProcess::commandLine(moduleLaunch(setup, copy));
        }
    }

    // False when a copy could not be started; those started are stopped
    // again and those after it never start. A loaded LAT run starts its
    // probe alone: its loaders come once it has built its chain (startLoaders).
    bool startAll()
    {
        first_ = Clock::now();
        return startFrom(0, spec_.load > 0 ? 1 : copies_.size());
    }

    bool startFrom(size_t from, size_t to)
    {
        for (size_t i = from; i < to; ++i) {
            starts_[i] = Clock::now();
            copies_[i].startOffset = secondsSince(first_);
            std::string error;
            if (!processes_[i].start(moduleLaunch(setup_, setup_.copies[i]), error)) {
                RunRecord& run = copies_[i].run;
                run.outcome = Outcome::Failed;
                run.detail = "cannot start the module: " + error;
                for (size_t later = i + 1; later < copies_.size(); ++later) {
                    copies_[later].run.outcome = Outcome::Interrupted;
                    copies_[later].run.detail = "not started: " + copyName(i, copies_[i].place) + " failed";
                }
                stopRunning(RunEnd::Interrupted, "stopped: " + copyName(i, copies_[i].place) + " failed");
                return false;
            }
            running_[i] = true;
        }
        return true;
    }

    // Until every copy has ended, or has been stopped. Between looks the host
    // sleeps until a copy ends, so each copy's end is seen when it comes and
    // the measuring cores are not woken for nothing.
    void watch(const RunWatcher& watcher, const StopCheck& stopRequested)
    {
        int longest = setup_.seconds;
        for (const CopySetup& copy : setup_.copies) {
            longest = std::max(longest, copy.seconds);
        }
        deadline_ = longest + setup_.grace;
        const double& deadline = deadline_;
        double nextWatch = 0;
        for (;;) {
            for (size_t i = 0; i < copies_.size(); ++i) {
                if (running_[i] && processes_[i].wait(0, copies_[i].run.exitCode)) {
                    ended(i, true);
                    // Ctrl-C on a terminal reaches the module too, which may
                    // end before the host has seen it: stopped as well.
                    const bool stopped = copies_[i].run.exitCode != 0 && stopRequested();
                    judge(i, stopped ? RunEnd::Interrupted : RunEnd::ByItself);
                    if (isFailure(copies_[i].run.outcome)) {
                        stopRunning(RunEnd::Interrupted, "stopped: " + copyName(i, copies_[i].place) + " failed");
                    }
                }
            }
            if (!anyRunning()) {
                break;
            }
            if (!startLoadersOnceTheChainIsBuilt()) {
                continue;
            }
            const double elapsed = secondsSince(first_);
            if (stopRequested()) {
                stopRunning(RunEnd::Interrupted, "");
                break;
            }
            if (elapsed >= deadline) {
                stopRunning(RunEnd::Hung, "still running after " + std::to_string(static_cast<int>(deadline)) + " s");
                break;
            }
            if (elapsed >= nextWatch) {
                noteFirstResults();
                if (watcher) {
                    watcher(elapsed, latestResultLine(reportPath(0)));
                }
                nextWatch = elapsed + watchIntervalSeconds;
            }
            // While the probe builds its chain its loaders wait: looked for
            // often, since its steps follow right after.
            const double pause = std::min(nextWatch, deadline) - secondsSince(first_);
            const bool loadersWaiting = spec_.load > 0 && !loadersStarted_;
            module_host::ChildProcess::waitForAny(runningProcesses(),
                                                 loadersWaiting ? std::min(pause, chainLookSeconds) : pause);
        }
    }

    // A loaded LAT run: once the probe's report holds its parameter lines
    // (written when its chain is built, right before its steps), its loaders
    // start together, so that they run through every step; their own
    // preparation is short. True when the watch goes on as before; false
    // when the loaders could not start, which stops the run.
    bool startLoadersOnceTheChainIsBuilt()
    {
        if (spec_.load == 0 || loadersStarted_ || !running_[0] || !probeChainBuilt()) {
            return true;
        }
        loadersStarted_ = true;
        const double at = secondsSince(first_);
        deadline_ = std::max(deadline_, at + setup_.copies.back().seconds + setup_.grace);
        return startFrom(1, copies_.size());
    }

    bool probeChainBuilt() const
    {
        module_host::ReportLines lines;
        std::string ignored;
        if (!module_host::readReportLines(reportPath(0), lines, ignored)) {
            return false;
        }
        const std::string cycles = std::string(contract::cyclesKey) + "=";
        return std::any_of(lines.lines.begin(), lines.lines.end(),
                           [&](const std::string& line) { return line.rfind(cycles, 0) == 0; });
    }

    RunRecord finish()
    {
        // A probe that ended before its loaders could start leaves them unrun.
        for (size_t i = 1; spec_.load > 0 && !loadersStarted_ && i < copies_.size(); ++i) {
            copies_[i].run.outcome = isFailure(copies_[0].run.outcome) ? Outcome::Interrupted : Outcome::Failed;
            copies_[i].run.detail = "not started: the probe ended before its chain was seen built";
        }
        std::error_code ignored;
        for (const CopySetup& copy : setup_.copies) {
            fs::remove_all(copy.folder, ignored);
        }
        RunRecord run = spec_.load > 0 ? combineLoadedRun(copies_, setup_.seconds) : combineCopies(copies_);
        run.reportsNotKept = notKept_;
        return run;
    }

private:
    std::string reportPath(size_t i) const { return (fs::path(setup_.copies[i].folder) / reportName).string(); }

    bool anyRunning() const { return std::find(running_.begin(), running_.end(), true) != running_.end(); }

    std::vector<module_host::ChildProcess*> runningProcesses()
    {
        std::vector<module_host::ChildProcess*> running;
        for (size_t i = 0; i < processes_.size(); ++i) {
            if (running_[i]) {
                running.push_back(&processes_[i]);
            }
        }
        return running;
    }

    void ended(size_t i, bool byItself)
    {
        noteFirstResult(i);
        running_[i] = false;
        copies_[i].run.ended = byItself;
        copies_[i].run.seconds = secondsSince(starts_[i]);
    }

    void judge(size_t i, RunEnd end)
    {
        RunRecord& run = copies_[i].run;
        const std::string message =
            firstLineOfFile((fs::path(setup_.copies[i].folder) / moduleMessageName).string());
        judgeRun(reportPath(i), setup_.copies[i].spec.test, end, message, run);
        const std::string notKept = keepReport(reportPath(i), setup_.copies[i]);
        if (!notKept.empty()) {
            notKept_.push_back(notKept);
        }
    }

    // Asks every running copy to stop as a host does (WM_QUIT, SIGTERM),
    // all at once, and kills those that do not end in time; then judges
    // them as ended this way, with why when it is not the copy's own doing.
    void stopRunning(RunEnd end, const std::string& why)
    {
        const Clock::time_point asked = Clock::now();
        std::vector<size_t> stopping;
        for (size_t i = 0; i < copies_.size(); ++i) {
            if (running_[i]) {
                stopping.push_back(i);
            }
        }
        while (anyRunning() && secondsSince(asked) < stopWaitSeconds) {
            for (size_t i : stopping) {
                // Asked again every round: a Windows module that has no
                // message queue yet cannot receive the first.
                if (running_[i]) {
                    processes_[i].requestStop();
                }
            }
            for (size_t i : stopping) {
                if (running_[i] && processes_[i].wait(0.5 / static_cast<double>(stopping.size()),
                                                      copies_[i].run.exitCode)) {
                    ended(i, true);
                }
            }
        }
        for (size_t i : stopping) {
            if (running_[i]) {
                processes_[i].kill();
                copies_[i].run.exitCode = -1;
                ended(i, false);
            }
        }
        for (size_t i : stopping) {
            RunRecord& run = copies_[i].run;
            if (end == RunEnd::Hung) {
                run.detail = why + ", " + (run.ended ? "stopped" : "killed");
            }
            judge(i, end);
            if (end == RunEnd::Interrupted && !why.empty()) {
                run.detail = why;
            }
        }
    }

    // RAM: when the host first sees a result line in a copy's report, the
    // end of its buffer's preparation: looked for four times a second and
    // when the copy ends.
    void noteFirstResult(size_t i)
    {
        if (setup_.copies[i].spec.test == Test::Ram && running_[i] && copies_[i].firstResultOffset < 0
            && !latestResultLine(reportPath(i)).empty()) {
            copies_[i].firstResultOffset = secondsSince(first_);
        }
    }

    void noteFirstResults()
    {
        for (size_t i = 0; i < copies_.size(); ++i) {
            noteFirstResult(i);
        }
    }

    const CaseSpec& spec_;
    const RunSetup& setup_;
    std::vector<CopyRecord> copies_;
    std::vector<module_host::ChildProcess> processes_;
    std::vector<bool> running_;
    std::vector<Clock::time_point> starts_;
    Clock::time_point first_;
    std::vector<std::string> notKept_; // reports --keep-reports could not keep
    bool loadersStarted_ = false;
    double deadline_ = 0;
};

} // namespace

std::vector<std::string> moduleArguments(const CaseSpec& spec, const std::string& marker, int seconds)
{
    // tarne_latency reads the module's words but takes no test or set.
    std::vector<std::string> words = {marker};
    if (spec.test != Test::Lat) {
        words.insert(words.end(), {testWord(spec.test), setWord(spec.set)});
    }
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
    CopiesRun run(spec, repetition, setup);
    if (run.startAll()) {
        run.watch(watch, stopRequested);
    }
    return run.finish();
}

} // namespace host_tool
