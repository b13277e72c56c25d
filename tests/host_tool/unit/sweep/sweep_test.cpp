// The sweep with its module runs and its stop check handed in: the order of
// the runs, a stop from outside, and the cases and times it reports.
#include "host_tool/sweep/sweep.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using host_tool::CaseSpec;
using host_tool::InstructionSet;
using host_tool::Outcome;
using host_tool::RunRecord;

const std::vector<CaseSpec> threeCases = {
    {host_tool::Test::Cpu, InstructionSet::Sse, 0},
    {host_tool::Test::Ram, InstructionSet::Sse, 4},
    {host_tool::Test::Ram, InstructionSet::Sse, 8},
};

// Module runs that end at once with a figure, noted in the order they ran;
// the run numbered interruptedRun (1-based) is stopped with the sweep, and
// the stop check says yes from run stopBeforeRun on.
struct FakeRuns {
    int interruptedRun = 0;
    int stopBeforeRun = 0;
    // The final figure of a run; by default 100 times its place in run order.
    std::function<long long(const CaseSpec&, int repetition)> figureOf;
    std::vector<std::string> ran; // "RAM SSE 4K #2"
    std::vector<std::string> keptReports;

    host_tool::SweepSteps steps()
    {
        host_tool::SweepSteps steps;
        steps.runCase = [this](const CaseSpec& spec, int repetition, const host_tool::RunSetup& setup,
                               const host_tool::RunWatcher&, const host_tool::StopCheck&) {
            ran.push_back(host_tool::caseName(spec) + " #" + std::to_string(repetition));
            keptReports.push_back(setup.copies.at(0).keptReportPath);
            RunRecord record;
            record.repetition = repetition;
            record.ended = true;
            const bool interrupted = static_cast<int>(ran.size()) == interruptedRun;
            record.outcome = interrupted ? Outcome::Interrupted : Outcome::Ok;
            if (!interrupted) {
                record.finalFigure = figureOf ? figureOf(spec, repetition) : 100 * static_cast<long long>(ran.size());
            }
            return record;
        };
        steps.stopRequested = [this] { return stopBeforeRun > 0 && static_cast<int>(ran.size()) + 1 >= stopBeforeRun; };
        return steps;
    }
};

host_tool::RunSettings twoRepetitions()
{
    host_tool::RunSettings settings;
    settings.repetitions = 2;
    settings.seconds = 1;
    settings.reportsDirectory = "kept";
    return settings;
}

struct Stopped {
    const char* name;
    int interruptedRun;
    int stopBeforeRun;
    std::vector<std::string> ran;
    int finishedRuns;
    bool interrupted;
    std::vector<size_t> runsPerCase; // of the cases reported, in plan order
};

TEST(Sweep, RoundRobinUntilTheEndOrAStop)
{
    const Stopped cases[] = {
        {"to the end: every case once, then every case again", 0, 0,
         {"CPU SSE #1", "RAM SSE 4K #1", "RAM SSE 8K #1", "CPU SSE #2", "RAM SSE 4K #2", "RAM SSE 8K #2"}, 6, false,
         {2, 2, 2}},
        {"a stop before the fifth run", 0, 5, {"CPU SSE #1", "RAM SSE 4K #1", "RAM SSE 8K #1", "CPU SSE #2"}, 4, true,
         {2, 1, 1}},
        {"a stop before the first run", 0, 1, {}, 0, true, {}},
        {"the second run stopped with the sweep: kept, not finished", 2, 0, {"CPU SSE #1", "RAM SSE 4K #1"}, 1, true,
         {1, 1}},
    };
    for (const Stopped& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRuns runs;
        runs.interruptedRun = c.interruptedRun;
        runs.stopBeforeRun = c.stopBeforeRun;
        host_tool::Progress progress(std::tmpfile());
        const host_tool::SweepResult sweep =
            host_tool::runSweep(threeCases, twoRepetitions(), runs.steps(), progress);
        EXPECT_EQ(runs.ran, c.ran);
        EXPECT_EQ(sweep.plannedRuns, 6);
        EXPECT_EQ(sweep.finishedRuns, c.finishedRuns);
        EXPECT_EQ(sweep.interrupted, c.interrupted);
        std::vector<size_t> runsPerCase;
        for (const host_tool::CaseResult& result : sweep.cases) {
            runsPerCase.push_back(result.runs.size());
        }
        EXPECT_EQ(runsPerCase, c.runsPerCase);
        EXPECT_FALSE(host_tool::sweepFailed(sweep));
    }
}

TEST(Sweep, CasesCarryTheirRunsAggregatesAndKeptReports)
{
    FakeRuns runs;
    host_tool::Progress progress(std::tmpfile());
    const host_tool::SweepResult sweep = host_tool::runSweep(threeCases, twoRepetitions(), runs.steps(), progress);
    ASSERT_EQ(sweep.cases.size(), 3u);
    // Figures 100..600 in run order: RAM SSE 4K ran second and fifth.
    const host_tool::CaseResult& ram4K = sweep.cases[1];
    EXPECT_EQ(host_tool::caseName(ram4K.spec), "RAM SSE 4K");
    ASSERT_EQ(ram4K.runs.size(), 2u);
    EXPECT_EQ(ram4K.runs[0].finalFigure, 200);
    EXPECT_EQ(ram4K.runs[1].finalFigure, 500);
    EXPECT_EQ(ram4K.aggregate.count, 2);
    EXPECT_EQ(ram4K.aggregate.median, 350);
    EXPECT_LE(ram4K.runs[0].startSeconds, ram4K.runs[1].startSeconds);
    EXPECT_EQ(runs.keptReports[4], "kept/RAM_SSE_4K_r2.txt");
}

// --until-cv 10: after three rounds only the cases above 10 % get further
// rounds, round-robin among themselves, each until it meets the target or has
// --max-repetitions runs. Warm-up rounds come first and leave no record.
TEST(Sweep, RoundsUntilTheSpreadMeetsTheTarget)
{
    host_tool::RunSettings settings;
    settings.repetitions = 3;
    settings.untilCv = 10;
    settings.maxRepetitions = 10;
    settings.warmup = 1;
    settings.reportsDirectory = "kept";
    FakeRuns runs;
    // CPU SSE alternates 100 and 150 (CV about 22 % for ever); RAM SSE 4K is
    // steady; RAM SSE 8K reads 130 once among 100s, which a CV of 10 % takes
    // nine runs to absorb (after 8 runs 10.2 %, after 9 9.7 %).
    runs.figureOf = [](const CaseSpec& spec, int repetition) -> long long {
        if (spec.test == host_tool::Test::Cpu) {
            return repetition % 2 == 0 ? 150 : 100;
        }
        return spec.sizeKb == 8 && repetition == 2 ? 130 : 100;
    };
    host_tool::Progress progress(std::tmpfile());
    const host_tool::SweepResult sweep = host_tool::runSweep(threeCases, settings, runs.steps(), progress);

    std::vector<std::string> expected = {"CPU SSE #1", "RAM SSE 4K #1", "RAM SSE 8K #1"}; // the warm-up round
    for (int repetition = 1; repetition <= 3; ++repetition) {
        for (const char* name : {"CPU SSE", "RAM SSE 4K", "RAM SSE 8K"}) {
            expected.push_back(std::string(name) + " #" + std::to_string(repetition));
        }
    }
    for (int repetition = 4; repetition <= 10; ++repetition) {
        expected.push_back("CPU SSE #" + std::to_string(repetition));
        if (repetition <= 9) {
            expected.push_back("RAM SSE 8K #" + std::to_string(repetition));
        }
    }
    EXPECT_EQ(runs.ran, expected);
    // Warm-up runs keep no report.
    EXPECT_EQ(runs.keptReports[0], "");
    EXPECT_EQ(runs.keptReports[3], "kept/CPU_SSE_r1.txt");

    ASSERT_EQ(sweep.cases.size(), 3u);
    const size_t runsPerCase[] = {10, 3, 9};
    const bool converged[] = {false, true, true};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(host_tool::caseName(sweep.cases[i].spec));
        EXPECT_EQ(sweep.cases[i].runs.size(), runsPerCase[i]);
        EXPECT_EQ(sweep.cases[i].converged, std::optional<bool>(converged[i]));
    }
    ASSERT_TRUE(sweep.cases[2].aggregate.cv.has_value());
    EXPECT_NEAR(*sweep.cases[2].aggregate.cv, 0.0968, 0.0005);
    EXPECT_EQ(sweep.plannedRuns, 22);
    EXPECT_EQ(sweep.finishedRuns, 22);
    EXPECT_EQ(sweep.warmupRuns, 3);
    EXPECT_FALSE(sweep.interrupted);
}

TEST(Sweep, AFailedRunFailsTheSweep)
{
    host_tool::SweepResult sweep;
    host_tool::CaseResult result;
    result.runs.resize(2);
    result.runs[0].outcome = Outcome::Ok;
    result.runs[1].outcome = Outcome::Interrupted;
    sweep.cases = {result};
    EXPECT_FALSE(host_tool::sweepFailed(sweep));
    sweep.cases[0].runs[1].outcome = Outcome::Hung;
    EXPECT_TRUE(host_tool::sweepFailed(sweep));
}

// Host time between runs: from one run's end to the next one's start.
TEST(Sweep, HostOverheadBetweenRuns)
{
    struct Span {
        double start;
        double seconds;
    };
    struct Overhead {
        const char* name;
        std::vector<Span> runs;
        int gaps;
        double meanMs;
        double maxMs;
    };
    const Overhead cases[] = {
        {"no run", {}, 0, 0, 0},
        {"one run: no gap", {{0, 1}}, 0, 0, 0},
        {"three runs", {{0, 1}, {1.010, 2}, {3.040, 1}}, 2, 20, 30},
    };
    for (const Overhead& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<RunRecord> finished;
        for (const Span& span : c.runs) {
            RunRecord run;
            run.startSeconds = span.start;
            run.seconds = span.seconds;
            finished.push_back(run);
        }
        const host_tool::HostOverhead overhead = host_tool::hostOverhead(finished);
        EXPECT_EQ(overhead.gaps, c.gaps);
        EXPECT_NEAR(overhead.meanMs, c.meanMs, 1e-9);
        EXPECT_NEAR(overhead.maxMs, c.maxMs, 1e-9);
    }
}

} // namespace
