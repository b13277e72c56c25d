// compare's statistics on fixed samples. The expected p-values and quantiles
// were computed with scipy 1.10 (scipy.stats.mannwhitneyu, method 'auto';
// scipy.stats.norm.ppf); the oracle test under tests/host_tool/oracle checks
// a wide table against scipy and numpy at every test run.
#include "host_tool/stats/statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using host_tool::RankMethod;

struct RankCase {
    const char* name;
    std::vector<double> x;
    std::vector<double> y;
    RankMethod method;
    double u;
    double pValue;
};

TEST(Statistics, MannWhitneyAgreesWithScipy)
{
    const RankCase cases[] = {
        {"exact: fully separated, the smallest p of 4 and 4", {1, 2, 3, 4}, {5, 6, 7, 8}, RankMethod::Exact, 0,
         2.0 / 70},
        {"exact: two machines' CPU figures", {8772, 9152, 8801, 9010, 8890}, {8410, 8522, 8600, 8455, 8390},
         RankMethod::Exact, 25, 0.007936507936507936},
        {"exact: above 1 before clipping", {5, 3, 8}, {9, 1, 7, 4}, RankMethod::Exact, 6, 1.0},
        {"normal: ties, tie-corrected", {100, 101, 102, 103, 104}, {101, 103, 105, 106, 107}, RankMethod::Normal, 5,
         0.14123816388881966},
        {"normal: ten a side without ties",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
         {2.5, 4.5, 6.5, 8.5, 10.5, 11.5, 12.5, 13.5, 14.5, 15.5},
         RankMethod::Normal, 20, 0.025748080821108063},
        {"exact: eight and nine, the largest exact sample", {1, 2, 3, 4, 5, 6, 7, 8},
         {3.5, 5.5, 7.5, 9.5, 10.5, 11.5, 12.5, 13.5, 14.5}, RankMethod::Exact, 9, 0.007897984368572603},
        {"normal: nine and nine", {1, 2, 3, 4, 5, 6, 7, 8, 9}, {3.5, 5.5, 7.5, 9.5, 10.5, 11.5, 12.5, 13.5, 14.5},
         RankMethod::Normal, 12, 0.013418657920497472},
        {"every value tied", {7, 7, 7}, {7, 7, 7, 7}, RankMethod::Normal, 6, 1.0},
    };
    for (const RankCase& c : cases) {
        SCOPED_TRACE(c.name);
        const host_tool::RankTest test = host_tool::mannWhitneyU(c.x, c.y);
        EXPECT_EQ(test.method, c.method);
        EXPECT_EQ(test.u, c.u);
        EXPECT_NEAR(test.pValue, c.pValue, 1e-12 * c.pValue);
    }
}

// 2 / C(m + n, m): four runs a side are the fewest that reach 0.05 with
// equal counts; three and five do as well.
TEST(Statistics, SmallestPValue)
{
    EXPECT_DOUBLE_EQ(host_tool::smallestPValue(4, 4), 2.0 / 70);
    EXPECT_DOUBLE_EQ(host_tool::smallestPValue(3, 3), 0.1);
    EXPECT_DOUBLE_EQ(host_tool::smallestPValue(3, 4), 2.0 / 35);
    EXPECT_DOUBLE_EQ(host_tool::smallestPValue(3, 5), 2.0 / 56);
    EXPECT_DOUBLE_EQ(host_tool::smallestPValue(10, 10), 2.0 / 184756);
    EXPECT_EQ(host_tool::smallestPValue(1, 1), 1.0);
    EXPECT_EQ(host_tool::smallestPValue(0, 5), 1.0);
}

// The exact interval of 5 and 5 at 95 %: P(U <= 2) = 4/252 <= 0.025 <
// P(U <= 3) = 7/252, so k = 3: the 3rd and the 23rd of the 25 ordered
// differences.
TEST(Statistics, HodgesLehmannIntervalFromTheOrderedDifferences)
{
    const std::vector<double> x = {0, 10, 20, 30, 40};
    const std::vector<double> y = {1, 2, 3, 4, 5}; // differences y - x: -39 to 5, all distinct
    const std::optional<host_tool::ShiftInterval> interval = host_tool::hodgesLehmannInterval(x, y, 0.05);
    ASSERT_TRUE(interval.has_value());
    EXPECT_EQ(interval->method, RankMethod::Exact);
    EXPECT_EQ(interval->low, -37);
    EXPECT_EQ(interval->high, 3);

    // 3 and 3: P(U <= 0) = 1/20 > 0.025, so no interval at 95 %; at 90 % the
    // whole range.
    EXPECT_FALSE(host_tool::hodgesLehmannInterval({1, 2, 3}, {4, 5, 6}, 0.05).has_value());
    const std::optional<host_tool::ShiftInterval> wide = host_tool::hodgesLehmannInterval({1, 2, 3}, {4, 5, 6}, 0.1);
    ASSERT_TRUE(wide.has_value());
    EXPECT_EQ(wide->low, 1);
    EXPECT_EQ(wide->high, 5);
}

TEST(Statistics, NormalQuantileAgreesWithScipy)
{
    const double cases[][2] = {{0.975, 1.959963984540054}, {0.995, 2.5758293035489004}, {0.9, 1.2815515655446004},
                               {0.01, -2.3263478740408408}, {1e-6, -4.753424308822899}};
    for (const auto& c : cases) {
        EXPECT_NEAR(host_tool::normalQuantile(c[0]), c[1], 1e-14 * std::abs(c[1])) << c[0];
    }
    EXPECT_NEAR(host_tool::normalQuantile(0.5), 0.0, 1e-15);
}

} // namespace
