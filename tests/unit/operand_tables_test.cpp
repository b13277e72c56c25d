// The operand tables and the four shared buffers.
#include "common/run_state.h"
#include "common/shared_buffers.h"
#include "driver/operand_tables.h"
#include "shell/module_main.h"
#include "tests/support/fake_platform.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Follows the operand tables and the shared buffers from the generator's draws to the final
// release, while the fake platform counts allocations and releases. The draws are pinned first and
// the values built from them next, so a failure shows at which stage the numbers changed. The
// value tests allocate before they fill; the last two tests go through start-up and shutdown
// instead.
class OperandTablesTest : public ::testing::Test {
protected:
    void SetUp() override { fake::reset(); }
    void TearDown() override { fake::reset(); }
};

TEST_F(OperandTablesTest, TheFirstEightDrawsAreTheCheckValues)
{
    OperandGenerator generator;
    seedGenerator(generator, operandSeed);
    // The seed fixes the sequence, so a changed, added or dropped draw shows here before it alters
    // the tables.
    const int32_t expected[] = {1527, 26560, 8068, 30796, 26477, 146, 18619, 8168};
    for (int32_t value : expected) {
        EXPECT_EQ(drawOperand(generator), value);
    }
}

TEST_F(OperandTablesTest, TheFirstEntriesHaveTheCheckMagnitudes)
{
    ASSERT_EQ(allocateOperandTables(), 1);
    fillOperandTables();
    // The quotient makes this a relative check. EXPECT_NEAR has an absolute tolerance, and 1e-3
    // applied to 2.838e-33 directly would accept zero.
    EXPECT_NEAR(operandTables.operandSingles[0] / 2.838e-33, 1.0, 1e-3);
    EXPECT_NEAR(operandTables.operandDoubles[0] / 8.971e-155, 1.0, 1e-3);
    EXPECT_NEAR(operandTables.operandSingles[1] / 1.596e20, 1.0, 1e-3);
    EXPECT_NEAR(operandTables.operandDoubles[1] / 1.489e41, 1.0, 1e-3);
}

TEST_F(OperandTablesTest, EveryValueIsFinitePositiveAndNormal)
{
    ASSERT_EQ(allocateOperandTables(), 1);
    fillOperandTables();
    for (int32_t i = 0; i < operandCount; ++i) {
        // FP_NORMAL excludes zero, subnormals, infinities and NaN but accepts negative numbers, so
        // the sign needs its own check.
        EXPECT_EQ(std::fpclassify(operandTables.operandSingles[i]), FP_NORMAL) << "single " << i;
        EXPECT_GT(operandTables.operandSingles[i], 0.0f) << "single " << i;
        EXPECT_EQ(std::fpclassify(operandTables.operandDoubles[i]), FP_NORMAL) << "double " << i;
        EXPECT_GT(operandTables.operandDoubles[i], 0.0) << "double " << i;
    }
}

TEST_F(OperandTablesTest, TwoFillingsAreBitIdentical)
{
    ASSERT_EQ(allocateOperandTables(), 1);
    fillOperandTables();
    std::vector<float> singles(operandTables.operandSingles, operandTables.operandSingles + operandCount);
    std::vector<double> doubles(operandTables.operandDoubles, operandTables.operandDoubles + operandCount);
    // Cleared in between, so that entries the second filling skips cannot pass as equal. The
    // second filling must also start from the seed again, not go on with the sequence.
    std::memset(operandTables.operandSingles, 0, operandCount * sizeof(float));
    std::memset(operandTables.operandDoubles, 0, operandCount * sizeof(double));
    fillOperandTables();
    EXPECT_EQ(std::memcmp(singles.data(), operandTables.operandSingles, operandCount * sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(doubles.data(), operandTables.operandDoubles, operandCount * sizeof(double)), 0);
}

TEST_F(OperandTablesTest, TheBuffersAreSixteenByteAligned)
{
    ASSERT_EQ(allocateOperandTables(), 1);
    for (const void* buffer : {static_cast<const void*>(operandTables.operandSingles),
                               static_cast<const void*>(operandTables.operandDoubles),
                               static_cast<const void*>(referenceResults.outSingles),
                               static_cast<const void*>(referenceResults.outDoubles)}) {
        // Aligned SSE loads and stores need addresses divisible by 16.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer) % 16, 0u);
    }
}

TEST_F(OperandTablesTest, AFailureAtTheThirdBufferReleasesTheFirstTwoAndFailsStartUp)
{
    // Counted from 1. The failed third request is included in allocations, but only the two
    // buffers obtained before it can be released.
    fake::state.failAllocation = 3;
    EXPECT_EQ(startWith(markedLine("CPU SSE")), 0);
    EXPECT_EQ(fake::state.allocations, 3);
    EXPECT_EQ(fake::state.releases, 2);
    EXPECT_TRUE(fake::state.live.empty());
    EXPECT_EQ(shellState.tablesAllocated, 0);
    EXPECT_EQ(shellState.stopRequested, 1);

    shutdownModule();
    EXPECT_EQ(fake::state.releases, 2) << "a later shutdown releases nothing more";
}

TEST_F(OperandTablesTest, ShutdownTwiceReleasesEachBufferOnce)
{
    ASSERT_EQ(startWith(markedLine("CPU SSE")), 1);
    EXPECT_EQ(fake::state.live.size(), 4u);
    shutdownModule();
    // The second call must find nothing left: four releases for four buffers, not eight.
    shutdownModule();
    EXPECT_EQ(fake::state.releases, 4);
    EXPECT_TRUE(fake::state.live.empty());
    EXPECT_EQ(shellState.tablesAllocated, 0);
    EXPECT_EQ(shellState.stopRequested, 1);
}

} // namespace
