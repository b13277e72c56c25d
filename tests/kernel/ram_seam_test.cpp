// The read passes of a RAM write phase, seen through the seam before the
// read block: once the write block has stored and checked the copies, the
// counting pattern replaces them, and the read check's sum shows the passes
// that ran in the same call as the stores.
#include "tests/kernel/loop_seams.h"
#include "tests/support/ram_fixture.h"

namespace {

class RamSeam : public RamKernel {
protected:
    void TearDown() override
    {
        seam::reset();
        RamKernel::TearDown();
    }
};

TEST_P(RamSeam, AWritePhaseCountsItsStoresAndThePassesThatRan)
{
    for (int32_t kilobytes : {4, 64}) {
        for (int32_t repeatCount : {1, 2, 5}) {
            SCOPED_TRACE(testing::Message() << kilobytes << " KB, repeatCount " << repeatCount);
            ASSERT_NO_FATAL_FAILURE(restart(kilobytes));
            bool stored = false;
            seam::beforeRamRead = [&] {
                stored = holdsCopiesOf(0);
                fillCountingPattern();
            };
            benchState.repeatCount = repeatCount;
            benchState.ramPhase = 0;
            GetParam().kernel();
            EXPECT_TRUE(stored) << "the write block stored every copy";
            const double passes = passesInLane(0);
            EXPECT_EQ(passes, static_cast<double>(repeatCount));
            EXPECT_DOUBLE_EQ(benchState.megabytesPerCall, (1.0 + passes) * bufferMegabytes());
            EXPECT_EQ(benchState.errorCount, 1) << "only the read check, of the replaced copies";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sets, RamSeam, ::testing::ValuesIn(ramCases), ramCaseName);

} // namespace
