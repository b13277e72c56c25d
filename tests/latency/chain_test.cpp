// The chain as the program builds it, size by size: refused sizes, and for
// each accepted one a single cycle through every line of the buffer, numbered
// from the start, that the timed loop follows exactly as far as its count says.
#include "latency/chain.h"
#include "latency/chain_buffer.h"
#include "latency/chase_loop.h"
#include "latency/chase_run.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr uint64_t kilobyte = 1024;

struct ChainCase {
    const char* name;
    uint64_t bytes;
    const char* refusal; // nullptr: the size is accepted
};

// Names the case in failure messages.
void PrintTo(const ChainCase& c, std::ostream* os)
{
    *os << c.name;
}

class Chain : public ::testing::TestWithParam<ChainCase> {};

// The line that walking `steps` lines from the start in plain C++ reaches.
const ChainLine* walked(const ChainLine* start, uint64_t steps)
{
    const ChainLine* line = start;
    for (uint64_t i = 0; i < steps; ++i) {
        line = line->next;
    }
    return line;
}

TEST_P(Chain, IsOneCycleThroughEveryLineThatTheTimedLoopFollowsAsFarAsItsCount)
{
    const ChainCase& size = GetParam();
    const char* refusal = chainSizeRefusal(size.bytes);
    if (size.refusal != nullptr) {
        ASSERT_NE(refusal, nullptr) << "a size of " << size.bytes << " bytes was accepted";
        EXPECT_STREQ(refusal, size.refusal);
        return;
    }
    ASSERT_EQ(refusal, nullptr) << refusal;
    ChainBuffer buffer;
    if (!allocateChainBuffer(size.bytes, buffer)) {
        // A 32-bit process may find no room for 1 GB, as the module may not.
        ASSERT_EQ(sizeof(void*), 4u) << "a 64-bit process got no buffer of " << size.bytes << " bytes";
        GTEST_SKIP() << "no room for " << size.bytes << " bytes in this 32-bit process";
    }
    const uint32_t count = static_cast<uint32_t>(size.bytes / 64);
    ChainLine* const lines = buffer.lines;
    buildRandomChain(lines, count);

    // One cycle: the walk meets every line once, in the order of the
    // ordinals, and closes at the start after exactly count lines.
    std::vector<bool> seen(count, false);
    uint32_t outside = 0, again = 0, misnumbered = 0, neighbours = 0;
    const ChainLine* line = lines;
    for (uint32_t ordinal = 0; ordinal < count; ++ordinal) {
        const ptrdiff_t index = line - lines;
        if (index < 0 || index >= static_cast<ptrdiff_t>(count)) {
            ++outside;
            break;
        }
        again += seen[static_cast<size_t>(index)] ? 1 : 0;
        seen[static_cast<size_t>(index)] = true;
        misnumbered += line->ordinal != ordinal ? 1 : 0;
        neighbours += line->next == line + 1 ? 1 : 0;
        line = line->next;
    }
    ASSERT_EQ(outside, 0u) << "the chain leaves the buffer";
    EXPECT_EQ(again, 0u) << "lines met twice: the chain closes early";
    EXPECT_EQ(misnumbered, 0u);
    EXPECT_EQ(line, lines) << "the walk does not close at the start after " << count << " lines";
    // Random: hardly a line leads to the next one up, which a prefetcher would follow.
    EXPECT_LE(neighbours, count / 16 + 1);

    // The timed loop, calls of several lengths: every count of loads lands on
    // the line that plain steps reach, and the count check agrees.
    ChaseRun run = startChase(lines, count);
    for (int32_t iterations : {1, 3, static_cast<int32_t>(count / chaseLoadsPerIteration) + 5}) {
        const uint64_t before = run.loadsDone;
        chaseCall(run, iterations);
        EXPECT_EQ(run.loadsDone - before, static_cast<uint64_t>(iterations) * chaseLoadsPerIteration);
        EXPECT_EQ(run.p, walked(lines, run.loadsDone % count)) << "after " << run.loadsDone << " loads";
        EXPECT_TRUE(chasePositionAgrees(run)) << "after " << run.loadsDone << " loads";
    }
    releaseChainBuffer(buffer);
}

INSTANTIATE_TEST_SUITE_P(Sizes, Chain,
    ::testing::Values(
        ChainCase{"Smallest4K", 4 * kilobyte, nullptr},
        ChainCase{"Table64K", 64 * kilobyte, nullptr},
        ChainCase{"NotPowerOfTwo", 4 * kilobyte + 64, nullptr},
        ChainCase{"Largest1G", 1024 * 1024 * kilobyte, nullptr},
        ChainCase{"HalfALineOver", 4 * kilobyte + 32, "the size is not a whole number of cache lines"},
        ChainCase{"OneByteUnder1G", 1024 * 1024 * kilobyte - 1, "the size is not a whole number of cache lines"},
        ChainCase{"OneLineUnder4K", 4 * kilobyte - 64, "the size is below the smallest RAM size"},
        ChainCase{"Zero", 0, "the size is below the smallest RAM size"},
        ChainCase{"OneLineOver1G", 1024 * 1024 * kilobyte + 64, "the size is above the largest RAM size"}),
    [](const ::testing::TestParamInfo<ChainCase>& info) { return std::string(info.param.name); });

TEST(Chain, IsTheSameInEveryRun)
{
    constexpr uint32_t count = 1024;
    std::vector<ChainLine> first(count), second(count);
    buildRandomChain(first.data(), count);
    buildRandomChain(second.data(), count);
    for (uint32_t i = 0; i < count; ++i) {
        ASSERT_EQ(first[i].next - first.data(), second[i].next - second.data()) << "line " << i;
    }
}

TEST(Chain, SequentialIsInAddressOrder)
{
    constexpr uint32_t count = 64;
    std::vector<ChainLine> lines(count);
    buildSequentialChain(lines.data(), count);
    for (uint32_t i = 0; i < count; ++i) {
        EXPECT_EQ(lines[i].next, &lines[(i + 1) % count]);
        EXPECT_EQ(lines[i].ordinal, i);
    }
}

} // namespace
