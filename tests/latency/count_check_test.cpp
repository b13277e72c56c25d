// The count check against a chain that closes early: after the loads of one
// whole cycle the chase must stand at the start, and on a short cycle it
// stands elsewhere, which the check must say.
#include "latency/chain.h"
#include "latency/chase_loop.h"
#include "latency/chase_run.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class ShortCycle : public ::testing::TestWithParam<uint32_t> {};

TEST_P(ShortCycle, FailsTheCountCheck)
{
    const uint32_t count = GetParam();
    std::vector<ChainLine> lines(count);
    buildRandomChain(lines.data(), count);
    ChaseRun run = startChase(lines.data(), count);
    chaseCall(run, static_cast<int32_t>(count / chaseLoadsPerIteration));
    ASSERT_TRUE(chasePositionAgrees(run)) << "one whole cycle of the intact chain";

    closeChainEarly(lines.data(), count);
    run = startChase(lines.data(), count);
    chaseCall(run, static_cast<int32_t>(count / chaseLoadsPerIteration));
    EXPECT_FALSE(chasePositionAgrees(run)) << "a cycle of " << count / 2 + 1 << " lines of " << count
                                           << " passed the count check";
}

// Lines of 4 KB, 64 KB and 1 MB.
INSTANTIATE_TEST_SUITE_P(Lines, ShortCycle, ::testing::Values(64u, 1024u, 16384u));

} // namespace
