// The CPU kernels on the real processor: capture, compare, the failure lines
// and their flushing, the threshold, and the work accounting.
#include "kernels/kernels.h"
#include "tests/support/kernel_fixture.h"

#include <cmath>
#include <limits>

namespace {

struct CpuCase {
    Set set;
    KernelFunction kernel;
    int32_t lanes;
    int32_t comparisonLinesBeforeStop; // threshold + 1
};

const CpuCase cpuCases[] = {
    {Set::Sse, kernelCpuSse, 4, 8},
    {Set::Sse2, kernelCpuSse2, 2, 4},
    {Set::Amd3dnow, kernelCpu3dnow, 2, 4},
};

class CpuKernel : public KernelCaseFixture<CpuCase> {
protected:
    void prepareCase() override
    {
        ASSERT_NO_FATAL_FAILURE(allocateWorkingBuffer(GetParam().set, 1.0));
        benchState.repeatCount = 3;
    }
};

TEST_P(CpuKernel, ACapturingCallWritesEveryOutputAndNoLine)
{
    for (int32_t i = 0; i < operandCount; ++i) {
        setOut(i, std::numeric_limits<double>::quiet_NaN());
    }
    benchState.capturing = 1;
    EXPECT_EQ(GetParam().kernel(), 1);
    for (int32_t i = 0; i < operandCount; ++i) {
        ASSERT_TRUE(std::isfinite(out(i))) << "entry " << i;
        // Every lane converges on its own operand: x stays at the fixed point a.
        const double a = doubles() ? operandTables.operandDoubles[i] : operandTables.operandSingles[i];
        ASSERT_NEAR(out(i) / a, 1.0, 1e-5) << "entry " << i;
    }
    EXPECT_TRUE(allLines().empty());
    EXPECT_EQ(benchState.errorCount, 0);
}

TEST_P(CpuKernel, AMeasuringCallMatchesItsReferenceAndWritesNothing)
{
    captureReference();
    benchState.errorCount = 99;
    benchState.workTotal = 0.0;
    GetParam().kernel();
    EXPECT_EQ(benchState.errorCount, 0);
    EXPECT_TRUE(allLines().empty());
    EXPECT_DOUBLE_EQ(benchState.workTotal, benchState.workPerCall);
}

TEST_P(CpuKernel, OneChangedReferenceEntryGivesOneFlushedLine)
{
    captureReference();
    setRef(517, ref(517) * 2.0);
    GetParam().kernel();
    EXPECT_EQ(benchState.errorCount, 1);
    EXPECT_EQ(flushedLines(), std::vector<std::string>{"ERR=1"});
}

TEST_P(CpuKernel, EveryEntryChangedStopsAfterTheThresholdWithTheFullWork)
{
    captureReference();
    for (int32_t i = 0; i < operandCount; ++i) {
        setRef(i, -1.0);
    }
    // Outputs are not written while comparing: they keep a marker.
    for (int32_t i = 0; i < operandCount; ++i) {
        setOut(i, 5.0);
    }
    benchState.workTotal = 10.0;
    GetParam().kernel();
    const int32_t lines = GetParam().comparisonLinesBeforeStop;
    EXPECT_EQ(benchState.errorCount, lines);
    EXPECT_EQ(flushedLines(), std::vector<std::string>(static_cast<size_t>(lines) + 1, "ERR=1"));
    EXPECT_DOUBLE_EQ(benchState.workTotal, 10.0 + benchState.workPerCall);
    EXPECT_EQ(out(0), 5.0);
    // The scratch holds the last group processed: group lines - 1.
    const int32_t lastOperand = (lines - 1) * GetParam().lanes;
    const double a = doubles() ? operandTables.operandDoubles[lastOperand] : operandTables.operandSingles[lastOperand];
    const double scratch = doubles() ? benchState.workDoubles[0] : benchState.workSingles[0];
    EXPECT_NEAR(scratch / a, 1.0, 1e-5);
}

TEST_P(CpuKernel, WorkPerCallIsTwentyFiveTimesRepeatCountIterations)
{
    benchState.capturing = 1;
    for (int32_t repeatCount : {1, 3, 1024}) {
        benchState.repeatCount = repeatCount;
        GetParam().kernel();
        EXPECT_DOUBLE_EQ(benchState.workPerCall, 25 * repeatCount * 0.032768) << repeatCount;
    }
}

INSTANTIATE_TEST_SUITE_P(Sets, CpuKernel, ::testing::ValuesIn(cpuCases),
                         [](const ::testing::TestParamInfo<CpuCase>& info) { return std::string(setName(info.param.set)); });

// An operand of zero makes 0.6 / a infinite and the lane NaN: the lane check
// reports it without flushing, and a measuring call also fails the comparison.
class CpuLaneCheck : public KernelCaseFixture<CpuCase> {};

TEST_P(CpuLaneCheck, ANanLaneWritesAnUnflushedLaneLine)
{
    ASSERT_NO_FATAL_FAILURE(allocateWorkingBuffer(GetParam().set, 1.0));
    benchState.repeatCount = 1;
    if (GetParam().set == Set::Sse2) {
        operandTables.operandDoubles[5] = 0.0;
    } else {
        operandTables.operandSingles[5] = 0.0f;
    }
    benchState.capturing = 1;
    GetParam().kernel();
    EXPECT_TRUE(flushedLines().empty()) << "the lane line is not flushed";
    EXPECT_EQ(allLines(), std::vector<std::string>{"ERR=1"});

    for (int32_t i = 0; i < operandCount; ++i) {
        referenceResults.refSingles[i] = referenceResults.outSingles[i];
        referenceResults.refDoubles[i] = referenceResults.outDoubles[i];
    }
    benchState.capturing = 0;
    GetParam().kernel(); // the NaN never equals the NaN captured as its reference
    EXPECT_EQ(benchState.errorCount, 1);
    EXPECT_EQ(allLines(), std::vector<std::string>(3, "ERR=1"));
}

INSTANTIATE_TEST_SUITE_P(Sets, CpuLaneCheck, ::testing::Values(cpuCases[0], cpuCases[1]),
                         [](const ::testing::TestParamInfo<CpuCase>& info) { return std::string(setName(info.param.set)); });

} // namespace
