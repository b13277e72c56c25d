// Work done against work counted, for the RAM kernels: the stores are read
// back from the buffer, and a buffer whose copies no longer cancel makes the
// read check's sum count the passes and iterations that really ran.
#include "tests/support/ram_fixture.h"

namespace {

class RamWork : public RamKernel {};

TEST_P(RamWork, AReadPhaseCountsThePassesThatRan)
{
    for (int32_t kilobytes : {4, 64}) {
        for (int32_t repeatCount : {1, 2, 5}) {
            SCOPED_TRACE(testing::Message() << kilobytes << " KB, repeatCount " << repeatCount);
            ASSERT_NO_FATAL_FAILURE(restart(kilobytes));
            fillCountingPattern();
            benchState.repeatCount = repeatCount;
            benchState.ramPhase = 2;
            GetParam().kernel();
            const double passes = passesInLane(0);
            for (int32_t lane = 1; lane < GetParam().lanes; ++lane) {
                EXPECT_EQ(passesInLane(lane), passes) << "lane " << lane;
            }
            EXPECT_EQ(passes, static_cast<double>(repeatCount)) << "whole passes over every copy pair";
            EXPECT_DOUBLE_EQ(benchState.megabytesPerCall, passes * bufferMegabytes());
        }
    }
}

TEST_P(RamWork, AWritePhaseStoresTheWholeBufferOnceAndNothingBeyond)
{
    for (int32_t kilobytes : {4, 64}) {
        for (int32_t repeatCount : {1, 3}) {
            SCOPED_TRACE(testing::Message() << kilobytes << " KB, repeatCount " << repeatCount);
            // Twice the buffer, of which the kernel is told only the first half.
            ASSERT_NO_FATAL_FAILURE(restart(2 * kilobytes));
            const int32_t guardStart = elementCount() / 2;
            benchState.blockCount /= 2;
            for (int32_t i = 0; i < 2 * guardStart; ++i) {
                setElement(i, 7.0);
            }
            benchState.repeatCount = repeatCount;
            benchState.ramPhase = 7;
            GetParam().kernel();
            EXPECT_TRUE(holdsCopiesOf(0, guardStart)) << "every copy stored";
            for (int32_t i = guardStart; i < 2 * guardStart; ++i) {
                ASSERT_EQ(element(i), 7.0) << "stored past the buffer at element " << i;
            }
            // The stores once, and the read passes that a read-only call makes.
            EXPECT_DOUBLE_EQ(benchState.megabytesPerCall, (repeatCount + 1) * bufferMegabytes());
            EXPECT_EQ(benchState.errorCount, 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sets, RamWork, ::testing::ValuesIn(ramCases), ramCaseName);

} // namespace
