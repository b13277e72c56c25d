// A case's aggregates over its runs' final figures. The expected values are
// fixed, worked out with Python's statistics module (median, mean, stdev:
// the sample standard deviation, with n - 1), not computed again here.
#include "host_tool/aggregate.h"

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
        run.hasFinal = true;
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
        EXPECT_DOUBLE_EQ(aggregate.mean, c.mean);
        ASSERT_EQ(aggregate.hasCv, c.cv.has_value());
        if (c.cv) {
            EXPECT_NEAR(aggregate.cv, *c.cv, 1e-12);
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
    ASSERT_TRUE(aggregate.hasCv);
    EXPECT_NEAR(aggregate.cv, 0.7071067811865476, 1e-12);
    EXPECT_EQ(aggregate.errCount, 3);

    const host_tool::Aggregate none = host_tool::aggregateRuns({stopped});
    EXPECT_EQ(none.count, 0);
    EXPECT_FALSE(none.hasCv);
    EXPECT_EQ(none.errCount, 1);
}

} // namespace
