// The curve's shape on this machine: a chain that fits the first-level cache
// against one far beyond every cache, and the random chain against a
// sequential one the prefetchers follow. On the development machine
// (docs/measurements/2027-01-03-latency.md) 256 MB took about 155 times as
// long a load as 4 KB, and the sequential chain at 256 MB was about 75 times
// as fast as the random one: the bounds below leave room for other machines.
#include "latency_run.h"
#include "../e2e/module_run.h"

#include <gtest/gtest.h>

#include <iostream>

namespace {

constexpr double farOverNearAtLeast = 20.0;
constexpr double randomOverSequentialAtLeast = 4.0;

// The run's final AVNS, in nanoseconds.
double averageNanoseconds(const std::string& words, const std::vector<std::string>& environment = {})
{
    ScratchDir dir;
    const LatencyEnd end = runLatency(marker + " " + words + " F R.TXT", dir, environment);
    EXPECT_TRUE(end.ended);
    LatencyReport report;
    EXPECT_TRUE(readLatencyReport(dir.file("R.TXT"), report));
    EXPECT_EQ(report.failures, 0);
    EXPECT_FALSE(report.averageNanoseconds.empty()) << words;
    return report.averageNanoseconds.empty() ? 0.0 : std::stod(report.averageNanoseconds);
}

TEST(LatencyCurve, RisesBeyondTheCachesAndOnlyForARandomChain)
{
    const double near = averageNanoseconds("K 4 T 2");
    const double far = averageNanoseconds("K 262144 T 2");
    const double sequential = averageNanoseconds("K 262144 T 2", {"TARNE_LATENCY_CHAIN=sequential"});
    ASSERT_GT(near, 0.0);
    ASSERT_GT(sequential, 0.0);
    std::cout << "4 KB " << near << " ns, 256 MB " << far << " ns (" << far / near << " times), sequential at 256 MB "
              << sequential << " ns (" << far / sequential << " times faster)" << std::endl;
    EXPECT_GE(far / near, farOverNearAtLeast);
    EXPECT_GE(far / sequential, randomOverSequentialAtLeast)
        << "the random chain is no slower than one the prefetchers follow";
}

} // namespace
