// Work done against work counted, for the CACHE kernels: a block whose
// multipliers are 1 and whose addends are 1 and 0 makes every accumulator
// count its own iterations from 0, and reference lines count the groups that
// ran, so workPerCall can be checked against the operations really performed.
#include "tests/support/cache_fixture.h"

#include <algorithm>

namespace {

class CacheWork : public CacheKernel {
protected:
    // Sections 1, 1, 1, 0 in every group and accumulators that start at 0:
    // x <- (x * 1) * 1 + 1 + 0, so each accumulator ends at the iteration count.
    void prepareCountingBlock(int32_t kilobytes)
    {
        ASSERT_NO_FATAL_FAILURE(prepareBlock(kilobytes));
        const int32_t s = GetParam().sliceLength;
        for (int32_t first = 0; first < elementCount(); first += 4 * s) {
            for (int32_t j = 0; j < s; ++j) {
                setElement(first + j, 1.0);
                setElement(first + s + j, 1.0);
                setElement(first + 2 * s + j, 1.0);
                setElement(first + 3 * s + j, 0.0);
            }
        }
        for (int32_t i = 0; i < operandCount; ++i) {
            setOperand(i, 0.0);
        }
        benchState.capturing = 0;
    }
    int32_t elementCount() const { return static_cast<int32_t>(benchState.blockCount * 1024.0); }
    void setEveryReference(double value)
    {
        for (int32_t i = 0; i < operandCount; ++i) {
            setRef(i, value);
        }
    }
};

TEST_P(CacheWork, WorkPerCallIsTheOperationsThatRan)
{
    const int32_t onePattern = doubles() ? 32 : 16; // every operand slice once
    for (int32_t kilobytes : {4, onePattern, 64}) {
        for (int32_t repeatCount : {1, 3}) {
            SCOPED_TRACE(testing::Message() << kilobytes << " KB, repeatCount " << repeatCount);
            fake::reset();
            ASSERT_NO_FATAL_FAILURE(KernelFixture::SetUp());
            ASSERT_NO_FATAL_FAILURE(prepareCountingBlock(kilobytes));
            benchState.repeatCount = repeatCount;

            // A reference that no group meets: one counted failure per group that ran.
            setEveryReference(-1.0);
            GetParam().kernel();
            const int32_t groupsRun = benchState.errorCount;

            // Each slice's accumulators hold the iterations of its last group.
            const int32_t slicesUsed = std::min(groupsRun * GetParam().sliceLength, operandCount);
            const double iterations = out(0);
            for (int32_t i = 0; i < slicesUsed; ++i) {
                ASSERT_EQ(out(i), iterations) << "entry " << i;
            }
            // A reference of that count, met by every group that ran: each ran as often.
            setEveryReference(iterations);
            GetParam().kernel();
            EXPECT_EQ(benchState.errorCount, 0);

            // One operation per element of the group and iteration.
            const double operations = groupsRun * 4.0 * GetParam().sliceLength * iterations;
            EXPECT_EQ(groupsRun * 4 * GetParam().sliceLength, elementCount()) << "the whole block";
            EXPECT_DOUBLE_EQ(benchState.workPerCall * 1e6, operations);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sets, CacheWork, ::testing::ValuesIn(cacheCases), cacheCaseName);

} // namespace
