// The RAM kernels on the real processor: write and read phases, the window
// and its wrap, megabyte accounting and the two checks.
#include "kernels/zero_sum.h"
#include "tests/support/ram_fixture.h"

#include <cmath>
#include <limits>

namespace {

// The call stores 4096 bytes and reads them once: 8192 bytes, or 0.008192 decimal megabytes. The
// total starts at 1.0 to show that the kernel adds to it.
TEST_P(RamKernel, AWritePhaseFillsTheBufferWithCopiesOfTheWindow)
{
    ASSERT_NO_FATAL_FAILURE(prepareBuffer(4));
    benchState.ramPhase = 0;
    benchState.megabytesTotal = 1.0;
    GetParam().kernel();
    EXPECT_TRUE(holdsCopiesOf(0));
    EXPECT_EQ(benchState.ramOffset, GetParam().windowLength);
    EXPECT_DOUBLE_EQ(benchState.megabytesPerCall, 0.008192);
    EXPECT_DOUBLE_EQ(benchState.megabytesTotal, 1.008192);
    EXPECT_EQ(benchState.errorCount, 0);
    EXPECT_TRUE(allLines().empty());
}

// Phases 0 and 7 write, 1 to 6 only read. The offset moves on only when a window is written, so it
// stays at one window length through the six reads, and phase 7 then writes the second window.
TEST_P(RamKernel, ACallWithoutAWritePhaseOnlyReads)
{
    ASSERT_NO_FATAL_FAILURE(prepareBuffer(4));
    benchState.ramPhase = 0;
    GetParam().kernel();
    for (int32_t phase = 1; phase <= 6; ++phase) {
        benchState.ramPhase = phase;
        GetParam().kernel();
        EXPECT_EQ(benchState.ramOffset, GetParam().windowLength) << "phase " << phase;
        EXPECT_DOUBLE_EQ(benchState.megabytesPerCall, 0.004096) << "phase " << phase;
    }
    EXPECT_TRUE(holdsCopiesOf(0)) << "the buffer keeps the last write phase's window";
    benchState.ramPhase = 7;
    GetParam().kernel();
    EXPECT_TRUE(holdsCopiesOf(GetParam().windowLength)) << "phase 7 writes again";
    EXPECT_TRUE(allLines().empty());
}

TEST_P(RamKernel, TheLastWindowWrapsTheOffsetToZero)
{
    ASSERT_NO_FATAL_FAILURE(prepareBuffer(4));
    benchState.ramPhase = 0;
    // The window that starts at the last offset is still written in full; only afterwards does the
    // offset return to 0.
    benchState.ramOffset = GetParam().lastOffset;
    GetParam().kernel();
    EXPECT_TRUE(holdsCopiesOf(GetParam().lastOffset));
    EXPECT_EQ(benchState.ramOffset, 0);
}

// No write phase comes first, so the buffer must pass the read check as prepared. Three passes
// over 16 blocks of 4096 bytes give 196608 bytes, or 0.196608 megabytes.
TEST_P(RamKernel, ReadPassesFollowTheRepeatCount)
{
    ASSERT_NO_FATAL_FAILURE(prepareBuffer(64));
    benchState.ramPhase = 2;
    benchState.repeatCount = 3;
    GetParam().kernel();
    EXPECT_DOUBLE_EQ(benchState.megabytesPerCall, 3 * 16 * 0.004096);
    EXPECT_EQ(benchState.errorCount, 0);
}

TEST_P(RamKernel, ACorruptedLaterElementFailsTheReadCheck)
{
    ASSERT_NO_FATAL_FAILURE(prepareBuffer(16));
    benchState.ramPhase = 0;
    GetParam().kernel();
    // Doubling one element near the end upsets the cancelling sum, which shows that the read goes
    // beyond the first copies.
    setElement(elementCount() - 3, element(elementCount() - 3) * 2.0);
    benchState.ramPhase = 2;
    // A stale count, to show that each call starts its own: the result is 1, not 6.
    benchState.errorCount = 5;
    GetParam().kernel();
    EXPECT_EQ(benchState.errorCount, 1);
    EXPECT_EQ(flushedLines(), std::vector<std::string>{"ERR=1"});
}

TEST_P(RamKernel, AWindowThatDoesNotReadBackFailsTheWriteCheckAndTheReadStillRuns)
{
    if (GetParam().set == Set::Amd3dnow) {
        GTEST_SKIP() << "3DNow! arithmetic has no infinity to plant in the window";
    }
    ASSERT_NO_FATAL_FAILURE(prepareBuffer(4));
    // Infinity minus itself is NaN: the first copy never reads back as the
    // window's exact difference of zero.
    setOperand(3, std::numeric_limits<double>::infinity());
    benchState.ramPhase = 0;
    // From 0, the total is this call's work alone: 4096 bytes stored plus 4096 read, counted
    // although both checks fail.
    benchState.megabytesTotal = 0.0;
    GetParam().kernel();
    // The write check's line, then the read check's: the copies hold the infinity too.
    EXPECT_EQ(benchState.errorCount, 2);
    EXPECT_EQ(flushedLines(), std::vector<std::string>(2, "ERR=1"));
    EXPECT_DOUBLE_EQ(benchState.megabytesTotal, 0.008192) << "the call went on to its end";
}

INSTANTIATE_TEST_SUITE_P(Sets, RamKernel, ::testing::ValuesIn(ramCases), ramCaseName);

TEST_F(KernelFixture, AnSse2RunOfFourKilobytesMovesEightKilobytesOnItsFirstCall)
{
    REQUIRE_SET(Set::Sse2);
    // The block count is in units of 1024 elements, so 0.5 means 512 doubles of 8 bytes, which is
    // 4096 bytes. Storing and reading them once moves 8192.
    ASSERT_NO_FATAL_FAILURE(allocateWorkingBuffer(Set::Sse2, 0.5));
    benchState.repeatCount = 1;
    benchState.ramPhase = 0;
    kernelRamSse2();
    EXPECT_DOUBLE_EQ(benchState.megabytesPerCall, 0.008192);
}

TEST_F(KernelFixture, AOneGigabyteReadPassMovesItsMegabytes)
{
    REQUIRE_SET(Set::Sse);
    // 262144 units of 1024 floats at 4 bytes each are exactly the 2^30 bytes allocated below.
    // Change both together, or the kernel reads past the buffer.
    benchState.blockCount = 262144.0;
    void* buffer = platform::alignedAllocate(size_t(1) << 30);
    if (buffer == nullptr) {
        GTEST_SKIP() << "1 GB is not available to this process";
    }
    // Zeros sum to zero, so the read check passes without a write phase; phase 3 only reads.
    std::memset(buffer, 0, size_t(1) << 30);
    benchState.workSingles = static_cast<float*>(buffer);
    benchState.repeatCount = 1;
    benchState.ramPhase = 3;
    kernelRamSse();
    // One pass over 2^30 bytes is 1073741824 bytes, in megabytes of a million.
    EXPECT_DOUBLE_EQ(benchState.megabytesPerCall, 1073.741824);
    EXPECT_EQ(benchState.errorCount, 0);
}

TEST(ZeroSum, ANanLaneFailsAndNegativeZeroPasses)
{
    const float nanLane[4] = {0.0f, std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f};
    // Negative zero compares equal to zero, so a test of the bits instead of the value would
    // wrongly fail here.
    const float negativeZero[4] = {-0.0f, 0.0f, -0.0f, 0.0f};
    // The second lane is the smallest positive double: the check is exact, and a tolerance or a
    // conversion to float would let it pass.
    const double tiny[2] = {0.0, 4.9e-324};
    EXPECT_FALSE(sumIsZero(nanLane, 4));
    EXPECT_TRUE(sumIsZero(negativeZero, 4));
    EXPECT_FALSE(sumIsZero(tiny, 2));
    // The NaN sits in lane 1, outside the single lane asked for.
    EXPECT_TRUE(sumIsZero(nanLane, 1)) << "only the lanes under test count";
}

} // namespace
