// A case's aggregates over its runs' final figures. The expected values are
// fixed, worked out with Python's statistics module (median, mean, stdev:
// the sample standard deviation, with n - 1), not computed again here.
#include "host_tool/stats/aggregate.h"
#include "host_tool/stats/outliers.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using host_tool::RunRecord;

struct Figures {
    const char* name;
    std::vector<long long> finals; // in run order
    double median;
    double min;
    double max;
    double mean;
    std::optional<double> cv; // none below two figures
};

std::vector<RunRecord> runsWithFinals(const std::vector<long long>& finals)
{
    std::vector<RunRecord> runs;
    for (long long figure : finals) {
        RunRecord run;
        run.finalFigure = figure;
        runs.push_back(run);
    }
    return runs;
}

TEST(Aggregate, MedianExtremesMeanAndSampleCv)
{
    const Figures cases[] = {
        {"one figure: no CV", {5000}, 5000, 5000, 5000, 5000, std::nullopt},
        {"two", {8772, 9152}, 8962, 8772, 9152, 8962, 0.02998221120853471},
        {"three, unsorted", {300, 100, 200}, 200, 100, 300, 200, 0.5},
        {"four, unsorted: the mean of the middle two", {40, 10, 30, 20}, 25, 10, 40, 25, 0.5163977794943222},
        {"five", {1000, 1010, 990, 1030, 970}, 1000, 970, 1030, 1000, 0.022360679774997897},
        {"six, a median between figures", {7, 1, 5, 3, 9, 11}, 6, 1, 11, 6, 0.6236095644623235},
        {"all equal", {500, 500, 500}, 500, 500, 500, 500, 0.0},
    };
    for (const Figures& c : cases) {
        SCOPED_TRACE(c.name);
        const host_tool::Aggregate aggregate = host_tool::aggregateRuns(runsWithFinals(c.finals));
        EXPECT_EQ(aggregate.count, static_cast<int>(c.finals.size()));
        EXPECT_EQ(aggregate.median, c.median);
        EXPECT_EQ(aggregate.min, c.min);
        EXPECT_EQ(aggregate.max, c.max);
        ASSERT_TRUE(aggregate.mean.has_value());
        EXPECT_DOUBLE_EQ(*aggregate.mean, c.mean);
        ASSERT_EQ(aggregate.cv.has_value(), c.cv.has_value());
        if (c.cv) {
            EXPECT_NEAR(*aggregate.cv, *c.cv, 1e-12);
        }
        EXPECT_EQ(aggregate.errCount, 0);
    }
}

// Runs without a final figure count for their ERR lines only.
TEST(Aggregate, RunsWithoutAFinalFigureCountOnlyTheirErrLines)
{
    std::vector<RunRecord> runs = runsWithFinals({100, 300});
    runs[0].errLines = {10, 15};
    RunRecord stopped; // hung or refused: no final figure
    stopped.errLines = {12};
    stopped.periodic = {5000};
    runs.push_back(stopped);

    const host_tool::Aggregate aggregate = host_tool::aggregateRuns(runs);
    EXPECT_EQ(aggregate.count, 2);
    EXPECT_EQ(aggregate.median, 200);
    EXPECT_EQ(aggregate.max, 300);
    ASSERT_TRUE(aggregate.cv.has_value());
    EXPECT_NEAR(*aggregate.cv, 0.7071067811865476, 1e-12);
    EXPECT_EQ(aggregate.errCount, 3);

    const host_tool::Aggregate none = host_tool::aggregateRuns({stopped});
    EXPECT_EQ(none.count, 0);
    EXPECT_FALSE(none.median.has_value());
    EXPECT_FALSE(none.cv.has_value());
    EXPECT_EQ(none.errCount, 1);
}

struct Outlying {
    const char* name;
    std::vector<long long> finals; // in run order
    double lowFence;
    double highFence;
    std::vector<bool> outlier; // per run
};

// Tukey's fences with quartiles interpolated as numpy.percentile does by
// default (the fences below were computed with it); the median keeps every
// figure.
TEST(Aggregate, OutliersOutsideTukeysFencesAreMarkedNotDropped)
{
    const Outlying cases[] = {
        {"a slow first run", {500, 1000, 1010, 990, 1030, 970}, 926.25, 1056.25,
         {true, false, false, false, false, false}},
        {"a fast last run", {1000, 1010, 990, 1030, 970, 2000}, 943.75, 1073.75,
         {false, false, false, false, false, true}},
        {"none", {1000, 1010, 990, 1030, 970}, 960, 1040, {false, false, false, false, false}},
        {"exactly on the fence is inside", {990, 1000, 1010, 1020, 960}, 960, 1040,
         {false, false, false, false, false}},
        {"three figures never have one", {1, 2, 1000}, -747.75, 1250.25, {false, false, false}},
    };
    for (const Outlying& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<RunRecord> runs = runsWithFinals(c.finals);
        const host_tool::Aggregate aggregate = host_tool::aggregateRuns(runs);
        ASSERT_TRUE(aggregate.fences.has_value());
        EXPECT_DOUBLE_EQ(aggregate.fences->low, c.lowFence);
        EXPECT_DOUBLE_EQ(aggregate.fences->high, c.highFence);
        int outliers = 0;
        for (size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(host_tool::isOutlier(aggregate.fences, runs[i]), c.outlier[i]) << "run " << i + 1;
            outliers += c.outlier[i] ? 1 : 0;
        }
        EXPECT_EQ(aggregate.outliers, outliers);
    }
    // The median of the first: that of all six figures.
    EXPECT_EQ(host_tool::aggregateRuns(runsWithFinals(cases[0].finals)).median, 995);
}

// The warning after the sweep counts the cases whose first-round run is a
// low outlier; a high one, or a low one in a later round, does not count.
TEST(Aggregate, CasesWhoseFirstRoundIsLow)
{
    auto caseOf = [](const std::vector<long long>& finals) {
        host_tool::CaseResult result;
        result.runs = runsWithFinals(finals);
        for (size_t i = 0; i < result.runs.size(); ++i) {
            result.runs[i].repetition = static_cast<int>(i) + 1;
        }
        result.aggregate = host_tool::aggregateRuns(result.runs);
        return result;
    };
    EXPECT_EQ(host_tool::casesWithLowFirstRun({caseOf({500, 1000, 1010, 990, 1030, 970}),
                                               caseOf({400, 1000, 1010, 990, 1030, 970})}),
              2);
    EXPECT_EQ(host_tool::casesWithLowFirstRun({caseOf({2000, 1000, 1010, 990, 1030, 970}),
                                               caseOf({1000, 500, 1010, 990, 1030, 970}),
                                               caseOf({1000, 1010, 990, 1030, 970})}),
              0);
}

} // namespace
