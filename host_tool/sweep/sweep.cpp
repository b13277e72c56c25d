#include "host_tool/sweep/sweep.h"

#include "host_tool/machine/system_facts.h"
#include "host_tool/stats/aggregate.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>

namespace fs = std::filesystem;

namespace host_tool {

namespace {

using Clock = std::chrono::steady_clock;

// Now, in ISO 8601 UTC: "2026-12-18T14:07:01Z".
std::string utcNow()
{
    const std::tm utc = utcCalendar(std::time(nullptr));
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

// The gaps of two sessions of one sweep, each its own: the time between them
// is no host time between runs.
HostOverhead bothSessions(const HostOverhead& first, const HostOverhead& second)
{
    HostOverhead both;
    both.gaps = first.gaps + second.gaps;
    both.maxMs = std::max(first.maxMs, second.maxMs);
    if (both.gaps > 0) {
        both.meanMs = (first.meanMs * first.gaps + second.meanMs * second.gaps) / both.gaps;
    }
    return both;
}

// A sweep while it goes on: the runs so far, per case and in run order, and
// what the progress line shows.
class SweepRun {
public:
    SweepRun(const std::vector<CaseSpec>& cases, const RunSettings& settings, const SweepSteps& steps,
             Progress& progress, const SweepSoFar& earlier)
        : cases_(cases), settings_(settings), steps_(steps), progress_(progress), runsOfCase_(cases.size()),
          startOffset_(earlier.wallSeconds)
    {
        sweep_.date = earlier.date.empty() ? utcNow() : earlier.date;
        sweep_.hostName = hostName();
        sweep_.caches = cacheLevels(settings.core);
        sweep_.plan = cases;
        sweep_.plannedRuns = static_cast<int>(cases.size()) * settings.repetitions;
        sweep_.warmupRuns = static_cast<int>(cases.size()) * settings.warmup;
        state_.runCount = sweep_.warmupRuns + sweep_.plannedRuns;
        state_.plannedSeconds = settings.seconds;
        for (size_t index = 0; index < cases.size() && index < earlier.runsOfCase.size(); ++index) {
            runsOfCase_[index] = earlier.runsOfCase[index];
            earlierRuns_.insert(earlierRuns_.end(), runsOfCase_[index].begin(), runsOfCase_[index].end());
        }
        std::sort(earlierRuns_.begin(), earlierRuns_.end(),
                  [](const RunRecord& a, const RunRecord& b) { return a.startSeconds < b.startSeconds; });
        sweep_.finishedRuns = static_cast<int>(earlierRuns_.size());
    }

    // The warm-up rounds, every case once per repetition, and with --until-cv
    // further rounds of the cases still above the target; until the end or a
    // stop.
    void runAll()
    {
        const int runsLeft = state_.runCount - static_cast<int>(earlierRuns_.size());
        progress_.starting(static_cast<int>(cases_.size()), state_, runsLeft * (settings_.seconds + 1.0));
        recordSoFar();
        std::vector<size_t> everyCase(cases_.size());
        for (size_t index = 0; index < cases_.size(); ++index) {
            everyCase[index] = index;
        }
        for (int round = 1; round <= settings_.warmup; ++round) {
            if (!runRound(everyCase, round, false)) {
                return;
            }
        }
        for (int repetition = 1; repetition <= settings_.repetitions; ++repetition) {
            if (!runRound(everyCase, repetition, true)) {
                return;
            }
        }
        if (settings_.untilCv <= 0) {
            return;
        }
        for (int repetition = settings_.repetitions + 1; repetition <= settings_.maxRepetitions; ++repetition) {
            const std::vector<size_t> noisy = casesAboveTarget(repetition);
            if (noisy.empty()) {
                return;
            }
            sweep_.plannedRuns += static_cast<int>(noisy.size());
            state_.runCount += static_cast<int>(noisy.size());
            if (!runRound(noisy, repetition, true)) {
                return;
            }
        }
    }

    SweepResult finish()
    {
        SweepResult sweep = soFar();
        progress_.end();
        sweep.complete = !sweep.interrupted;
        return sweep;
    }

private:
    // The sweep as far as it has come.
    SweepResult soFar() const
    {
        SweepResult sweep = sweep_;
        sweep.wallSeconds = sinceStart();
        sweep.overhead = bothSessions(hostOverhead(earlierRuns_), hostOverhead(finished_));
        for (size_t index = 0; index < cases_.size(); ++index) {
            if (!runsOfCase_[index].empty()) {
                CaseResult result;
                result.spec = cases_[index];
                result.runs = runsOfCase_[index];
                result.aggregate = aggregateRuns(result.runs);
                if (settings_.untilCv > 0) {
                    result.converged = !caseFailed(result.runs) && meetsTarget(result.aggregate);
                }
                sweep.cases.push_back(result);
            }
        }
        return sweep;
    }

    void recordSoFar() const
    {
        if (steps_.recorded) {
            steps_.recorded(soFar());
        }
    }

    // One run of each of these cases, round-robin; false when the sweep was
    // stopped.
    bool runRound(const std::vector<size_t>& indexes, int repetition, bool recorded)
    {
        for (size_t index : indexes) {
            if (steps_.stopRequested() || !runOne(index, repetition, recorded)) {
                sweep_.interrupted = true;
                return false;
            }
        }
        return true;
    }

    bool meetsTarget(const Aggregate& aggregate) const
    {
        return aggregate.cv && *aggregate.cv * 100.0 <= settings_.untilCv;
    }

    // The cases whose spread is still above the target before this
    // repetition; a case with a failed run has its result and gets no more
    // rounds. A sweep taken up again may hold later runs already: they do
    // not count, so that it chooses as it did the first time.
    std::vector<size_t> casesAboveTarget(int repetition) const
    {
        std::vector<size_t> noisy;
        for (size_t index = 0; index < cases_.size(); ++index) {
            const std::vector<RunRecord>& all = runsOfCase_[index];
            const std::vector<RunRecord> runs(all.begin(),
                                              all.begin() + std::min(all.size(), static_cast<size_t>(repetition - 1)));
            if (!caseFailed(runs) && !meetsTarget(aggregateRuns(runs))) {
                noisy.push_back(index);
            }
        }
        return noisy;
    }

    static bool caseFailed(const std::vector<RunRecord>& runs)
    {
        return std::any_of(runs.begin(), runs.end(), [](const RunRecord& run) { return isFailure(run.outcome); });
    }

    // False when the run was stopped with the sweep. A warm-up run (not
    // recorded) leaves neither a record nor a kept report.
    bool runOne(size_t index, int repetition, bool recorded)
    {
        if (recorded && runsOfCase_[index].size() >= static_cast<size_t>(repetition)) {
            ++state_.runNumber; // made before the sweep was taken up again
            return true;
        }
        const CaseSpec& spec = cases_[index];
        ++state_.runNumber;
        state_.caseName = caseName(spec) + (recorded ? "" : " warm-up");
        state_.repetition = repetition;
        const double extra = extraSecondsPerRun(finished_, settings_.seconds);
        auto watch = [&](double elapsed, const std::string& latest) {
            state_.elapsedSeconds = elapsed;
            state_.latestResult = latest;
            state_.secondsLeft = std::max(0.0, settings_.seconds + extra - elapsed) + secondsAfterThisRun(extra);
            progress_.running(state_);
        };
        const double start = sinceStart();
        RunSetup setup = runSetupFor(settings_, spec, repetition);
        if (!recorded) {
            for (CopySetup& copy : setup.copies) {
                copy.keptReportPath.clear();
            }
        }
        RunRecord record = steps_.runCase(spec, repetition, setup, watch, steps_.stopRequested);
        record.startSeconds = start;
        if (!recorded) {
            if (record.outcome == Outcome::Interrupted) {
                return false;
            }
            state_.secondsLeft = secondsAfterThisRun(extra);
            progress_.finished(state_, record);
            return true;
        }
        runsOfCase_[index].push_back(record);
        if (record.outcome == Outcome::Interrupted) {
            return false;
        }
        ++sweep_.finishedRuns;
        finished_.push_back(record);
        state_.secondsLeft = secondsAfterThisRun(extraSecondsPerRun(finished_, settings_.seconds));
        progress_.finished(state_, record);
        recordSoFar();
        return true;
    }

    double secondsAfterThisRun(double extraPerRun) const
    {
        return (state_.runCount - state_.runNumber) * (settings_.seconds + extraPerRun);
    }

    double sinceStart() const
    {
        return startOffset_ + std::chrono::duration<double>(Clock::now() - start_).count();
    }

    const std::vector<CaseSpec>& cases_;
    const RunSettings& settings_;
    const SweepSteps& steps_;
    Progress& progress_;
    const Clock::time_point start_ = Clock::now();
    SweepResult sweep_;
    ProgressState state_;
    std::vector<std::vector<RunRecord>> runsOfCase_;
    std::vector<RunRecord> finished_; // in run order, for the estimates
    std::vector<RunRecord> earlierRuns_; // made before the sweep was taken up again, in run order
    const double startOffset_;           // the seconds the sweep had run before
};

} // namespace

SweepResult runSweep(const std::vector<CaseSpec>& cases, const RunSettings& settings, const SweepSteps& steps,
                     Progress& progress, const SweepSoFar& earlier)
{
    SweepRun run(cases, settings, steps, progress, earlier);
    run.runAll();
    return run.finish();
}

std::string keptReportName(const CaseSpec& spec, int repetition, int copy)
{
    std::string name = testWord(spec.test);
    if (spec.test != Test::Lat) {
        name += std::string("_") + setWord(spec.set);
    }
    if (spec.test != Test::Cpu) {
        name += "_" + sizeLabel(spec.sizeKb);
    }
    if (spec.copies > 1) {
        name += "_x" + std::to_string(spec.copies);
    }
    if (spec.load > 0) {
        name += "_load" + std::to_string(spec.load);
    }
    name += "_r" + std::to_string(repetition);
    if (spec.copies + spec.load > 1) {
        name += "_c" + std::to_string(copy + 1);
    }
    return name + ".txt";
}

RunSetup runSetupFor(const RunSettings& settings, const CaseSpec& spec, int repetition)
{
    RunSetup setup;
    setup.marker = settings.marker;
    setup.seconds = settings.seconds;
    setup.grace = settings.grace;
    // A loaded LAT case: the probe first, on the first core, then its loaders.
    const int processes = spec.copies + spec.load;
    for (int i = 0; i < processes; ++i) {
        CopySetup copy;
        copy.spec = i < spec.copies ? spec : loaderCase(spec);
        copy.program = copy.spec.test == Test::Lat ? settings.latencyPath : settings.modulePath;
        copy.seconds = i < spec.copies ? settings.seconds : settings.seconds + loaderLeadSeconds;
        if (static_cast<size_t>(i) < settings.coreOrder.size()) {
            copy.place = settings.coreOrder[static_cast<size_t>(i)];
        } else if (processes == 1) {
            copy.place.core = settings.core;
        }
        const std::string folder = processes == 1 ? "run" : "run-c" + std::to_string(i + 1);
        copy.folder = (fs::path(settings.scratchFolder) / folder).string();
        if (!settings.reportsDirectory.empty()) {
            copy.keptReportPath =
                (fs::path(settings.reportsDirectory) / keptReportName(spec, repetition, i)).string();
        }
        setup.copies.push_back(copy);
    }
    return setup;
}

HostOverhead hostOverhead(const std::vector<RunRecord>& finished)
{
    HostOverhead overhead;
    double sum = 0;
    for (size_t i = 1; i < finished.size(); ++i) {
        const double gapMs = (finished[i].startSeconds - finished[i - 1].startSeconds - finished[i - 1].seconds) * 1000.0;
        sum += gapMs;
        overhead.maxMs = std::max(overhead.maxMs, gapMs);
        ++overhead.gaps;
    }
    if (overhead.gaps > 0) {
        overhead.meanMs = sum / overhead.gaps;
    }
    return overhead;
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
