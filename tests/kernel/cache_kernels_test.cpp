// The CACHE kernels on the real processor, over blocks written by the block
// pattern: groups, operand slices, comparison lines and work accounting.
#include "driver/cache_block.h"
#include "tests/support/cache_fixture.h"

#include <cmath>
#include <limits>

namespace {

TEST_P(CacheKernel, TheFourKilobyteBlockUsesItsGroupsAndOperandRange)
{
    ASSERT_NO_FATAL_FAILURE(prepareBlock(4));
    benchState.capturing = 1;
    GetParam().kernel();
    const int32_t operandsUsed = GetParam().groupsIn4Kb * GetParam().sliceLength;
    EXPECT_EQ(writtenOutputs(), operandsUsed);
    for (int32_t i = 0; i < operandsUsed; ++i) {
        const double a = doubles() ? operandTables.operandDoubles[i] : operandTables.operandSingles[i];
        ASSERT_NEAR(out(i) / a, 1.0, 1e-5) << "entry " << i;
    }
    EXPECT_TRUE(allLines().empty());
}

TEST_P(CacheKernel, ABlockOfOneFullPatternUsesEveryOperandOnce)
{
    ASSERT_NO_FATAL_FAILURE(prepareBlock(doubles() ? 32 : 16));
    benchState.capturing = 1;
    GetParam().kernel();
    EXPECT_EQ(writtenOutputs(), operandCount);
}

TEST_P(CacheKernel, CaptureThenCompareWritesNothing)
{
    ASSERT_NO_FATAL_FAILURE(prepareBlock(64)); // past the first repetition of the operand slices
    captureReference();
    benchState.errorCount = 7;
    GetParam().kernel();
    EXPECT_EQ(benchState.errorCount, 0);
    EXPECT_TRUE(allLines().empty());
}

TEST_P(CacheKernel, EveryReferenceChangedGivesOneFlushedLinePerGroup)
{
    ASSERT_NO_FATAL_FAILURE(prepareBlock(4));
    captureReference();
    for (int32_t i = 0; i < operandCount; ++i) {
        setRef(i, -1.0);
        setOut(i, std::numeric_limits<double>::quiet_NaN());
    }
    GetParam().kernel();
    const int32_t groups = GetParam().groupsIn4Kb;
    EXPECT_EQ(benchState.errorCount, groups);
    EXPECT_EQ(flushedLines(), std::vector<std::string>(static_cast<size_t>(groups), "ERR=1"));
    EXPECT_EQ(writtenOutputs(), groups * GetParam().sliceLength) << "the whole block was processed";
}

TEST_P(CacheKernel, AChangedReferenceInAnyLaneOfAGroupGivesOneFlushedLine)
{
    const int32_t s = GetParam().sliceLength;
    for (int32_t group : {0, 1, GetParam().groupsIn4Kb - 1}) {
        for (int32_t lane = 0; lane < s; ++lane) {
            SCOPED_TRACE(testing::Message() << "group " << group << ", lane " << lane);
            fake::reset();
            ASSERT_NO_FATAL_FAILURE(KernelFixture::SetUp());
            ASSERT_NO_FATAL_FAILURE(prepareBlock(4));
            captureReference();
            setRef(group * s + lane, ref(group * s + lane) * 2.0);
            GetParam().kernel();
            EXPECT_EQ(benchState.errorCount, 1);
            EXPECT_EQ(flushedLines(), std::vector<std::string>{"ERR=1"});
        }
    }
}

TEST_P(CacheKernel, WorkPerCallIsOneOperationPerElementAndIteration)
{
    ASSERT_NO_FATAL_FAILURE(prepareBlock(4));
    benchState.capturing = 1;
    GetParam().kernel();
    EXPECT_DOUBLE_EQ(benchState.workPerCall, 1024 * benchState.blockCount * 0.001024);
    benchState.repeatCount = 3;
    GetParam().kernel();
    EXPECT_DOUBLE_EQ(benchState.workPerCall, 3 * 1024 * benchState.blockCount * 0.001024);
}

TEST_P(CacheKernel, ABlockBelowOneElementProcessesNothingButCountsItsWork)
{
    ASSERT_NO_FATAL_FAILURE(prepareBlock(4));
    benchState.blockCount = 0.5 / 1024;
    benchState.capturing = 0;
    benchState.workTotal = 1.0;
    GetParam().kernel();
    EXPECT_EQ(writtenOutputs(), 0);
    EXPECT_TRUE(allLines().empty());
    EXPECT_DOUBLE_EQ(benchState.workTotal, 1.0 + 1024 * (0.5 / 1024) * 0.001024);
}

INSTANTIATE_TEST_SUITE_P(Sets, CacheKernel, ::testing::ValuesIn(cacheCases), cacheCaseName);

// Rounds to the element's precision even where the x87 unit keeps more.
template <typename Element>
Element stored(Element value)
{
    volatile Element memory = value;
    return memory;
}

// The block pattern itself: sections 0.6/a, 0.5a, -0.7a, 1.4a over slices
// that wrap to operand 0 after the last one.
TEST_F(KernelFixture, TheSixtyFourKilobyteSseBlockWrapsAtGroupThirtyTwo)
{
    runConfig.modeNumber = 3;
    ASSERT_NO_FATAL_FAILURE(allocateWorkingBuffer(Set::Sse, 16.0));
    fillCacheBlock();
    const float* block = benchState.workSingles;
    const float* a = operandTables.operandSingles;
    // Group 31 holds operands 992..1023, group 32 (element 4096) starts again at 0.
    EXPECT_EQ(block[31 * 128], stored(0.6f / a[992]));
    EXPECT_EQ(block[32 * 128], stored(0.6f / a[0]));
    EXPECT_EQ(block[32 * 128 + 32], stored(0.5f * a[0]));
    EXPECT_EQ(block[32 * 128 + 64], stored(-0.7f * a[0]));
    EXPECT_EQ(block[32 * 128 + 96 + 31], stored(1.4f * a[31]));
}

TEST_F(KernelFixture, TheFourKilobyteSse2BlockHoldsEightGroupsOfSixtyFourDoubles)
{
    runConfig.modeNumber = 4;
    ASSERT_NO_FATAL_FAILURE(allocateWorkingBuffer(Set::Sse2, 0.5));
    fillCacheBlock();
    const double* block = benchState.workDoubles;
    const double* a = operandTables.operandDoubles;
    for (int32_t g = 0; g < 8; ++g) {
        EXPECT_EQ(block[64 * g], stored(0.6 / a[16 * g])) << "group " << g;
        EXPECT_EQ(block[64 * g + 63], stored(1.4 * a[16 * g + 15])) << "group " << g;
    }
}

} // namespace
