#include "sweep.h"

#include "aggregate.h"
#include "case_run.h"
#include "stop_request.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>

namespace fs = std::filesystem;

namespace host_tool {

namespace {

using Clock = std::chrono::steady_clock;

std::string utcNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
#ifdef _WIN32
    gmtime_s(&utc, &now);
#else
    gmtime_r(&now, &utc);
#endif
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// Seconds a run lasts beyond its planned ones (start, preparation,
// calibration), from the runs so far; one second before any.
double extraSecondsPerRun(const std::vector<RunRecord>& finished, int planned)
{
    if (finished.empty()) {
        return 1.0;
    }
    double sum = 0;
    for (const RunRecord& run : finished) {
        sum += std::max(0.0, run.seconds - planned);
    }
    return sum / static_cast<double>(finished.size());
}

} // namespace

std::string keptReportName(const CaseSpec& spec, int repetition)
{
    std::string name = std::string(testWord(spec.test)) + "_" + setWord(spec.set);
    if (spec.test != Test::Cpu) {
        name += "_" + sizeLabel(spec.sizeKb);
    }
    return name + "_r" + std::to_string(repetition) + ".txt";
}

SweepResult runSweep(const std::vector<CaseSpec>& cases, const SweepSettings& settings, Progress& progress)
{
    SweepResult sweep;
    sweep.settings = settings;
    sweep.date = utcNow();
    sweep.hostName = hostName();
    sweep.caches = cacheLevels(settings.core);
    sweep.plannedRuns = static_cast<int>(cases.size()) * settings.repetitions;

    std::vector<std::vector<RunRecord>> runsOfCase(cases.size());
    std::vector<RunRecord> finished; // in run order, for the estimates
    const Clock::time_point sweepStart = Clock::now();
    auto sinceStart = [&] { return std::chrono::duration<double>(Clock::now() - sweepStart).count(); };

    ProgressState state;
    state.runCount = sweep.plannedRuns;
    state.plannedSeconds = settings.seconds;
    for (int repetition = 1; repetition <= settings.repetitions && !sweep.interrupted; ++repetition) {
        for (size_t index = 0; index < cases.size() && !sweep.interrupted; ++index) {
            if (stopRequested()) {
                sweep.interrupted = true;
                break;
            }
            const CaseSpec& spec = cases[index];
            ++state.runNumber;
            state.caseName = caseName(spec);
            state.repetition = repetition;
            const double extra = extraSecondsPerRun(finished, settings.seconds);
            const int runsAfterThis = sweep.plannedRuns - state.runNumber;

            RunSetup setup;
            setup.modulePath = settings.modulePath;
            setup.marker = settings.marker;
            setup.seconds = settings.seconds;
            setup.grace = settings.grace;
            setup.core = settings.core;
            setup.folder = (fs::path(settings.scratchFolder) / "run").string();
            if (!settings.reportsDirectory.empty()) {
                setup.keptReportPath = (fs::path(settings.reportsDirectory) / keptReportName(spec, repetition)).string();
            }
            auto watch = [&](double elapsed, const std::string& latest) {
                state.elapsedSeconds = elapsed;
                state.latestResult = latest;
                state.secondsLeft = std::max(0.0, settings.seconds + extra - elapsed)
                                    + runsAfterThis * (settings.seconds + extra);
                progress.running(state);
            };
            const double start = sinceStart();
            RunRecord record = runCase(spec, repetition, setup, watch);
            record.startSeconds = start;
            if (record.outcome == Outcome::Interrupted) {
                sweep.interrupted = true;
            } else {
                ++sweep.finishedRuns;
                finished.push_back(record);
                state.secondsLeft = runsAfterThis * (settings.seconds + extraSecondsPerRun(finished, settings.seconds));
                progress.finished(state, record);
            }
            runsOfCase[index].push_back(record);
        }
    }
    sweep.wallSeconds = sinceStart();
    progress.end();

    // Gaps between consecutive runs: the host's own time per case.
    double gapSum = 0;
    for (size_t i = 1; i < finished.size(); ++i) {
        const double gapMs = (finished[i].startSeconds - finished[i - 1].startSeconds - finished[i - 1].seconds) * 1000.0;
        gapSum += gapMs;
        sweep.overheadMaxMs = std::max(sweep.overheadMaxMs, gapMs);
        ++sweep.overheadGaps;
    }
    if (sweep.overheadGaps > 0) {
        sweep.overheadMeanMs = gapSum / sweep.overheadGaps;
    }

    for (size_t index = 0; index < cases.size(); ++index) {
        if (!runsOfCase[index].empty()) {
            CaseResult result;
            result.spec = cases[index];
            result.runs = runsOfCase[index];
            result.aggregate = aggregateRuns(result.runs);
            sweep.cases.push_back(result);
        }
    }
    return sweep;
}

bool sweepFailed(const SweepResult& sweep)
{
    for (const CaseResult& result : sweep.cases) {
        for (const RunRecord& run : result.runs) {
            if (isFailure(run.outcome)) {
                return true;
            }
        }
    }
    return false;
}

} // namespace host_tool
