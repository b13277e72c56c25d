// The CPU kernels seen through the seam around their timed loops: with
// counting scratch rows each accumulator ends at the number of half
// iterations that really ran, so workPerCall is checked against the work done;
// a spoiled accumulator lane shows that the lane check looks at every one;
// and calibration's second pass is the one that becomes the reference.
#include "common/interval_timer.h"
#include "driver/prepare_run.h"
#include "kernels/kernels.h"
#include "tests/support/kernel_fixture.h"
#include "tests/kernel/loop_seams.h"

namespace {

struct CpuCase {
    Set set;
    KernelFunction kernel;
    int32_t lanes;
    const char* setWord;
};

const CpuCase cpuCases[] = {
    {Set::Sse, kernelCpuSse, 4, "SSE"},
    {Set::Sse2, kernelCpuSse2, 2, "SSE2"},
    {Set::Amd3dnow, kernelCpu3dnow, 2, "3DNOW"},
};

class CpuSeam : public KernelCaseFixture<CpuCase> {
protected:
    void prepareCase() override
    {
        seam::reset();
        ASSERT_NO_FATAL_FAILURE(allocateWorkingBuffer(GetParam().set, 1.0));
    }
    void TearDown() override
    {
        seam::reset();
        KernelFixture::TearDown();
    }
    int32_t groups() const { return operandCount / GetParam().lanes; }
};

TEST_P(CpuSeam, WorkPerCallIsTheOperationsThatRan)
{
    seam::cpuLoops.counting = true;
    benchState.capturing = 1;
    for (int32_t repeatCount : {1, 2, 7, 40}) {
        SCOPED_TRACE(testing::Message() << "repeatCount " << repeatCount);
        for (int32_t i = 0; i < operandCount; ++i) {
            setOut(i, -1.0);
        }
        benchState.repeatCount = repeatCount;
        GetParam().kernel();
        // Every entry holds its group's half iterations; each iteration is 32
        // vector operations, one per lane of the group's entries.
        double operations = 0.0;
        for (int32_t i = 0; i < operandCount; ++i) {
            ASSERT_GT(out(i), 0.0) << "entry " << i << " was never computed";
            operations += out(i) / 2 * 32;
        }
        EXPECT_DOUBLE_EQ(benchState.workPerCall * 1e6, operations);
        EXPECT_EQ(out(0), 2.0 * 25 * repeatCount);
        EXPECT_EQ(benchState.errorCount, 0);
        EXPECT_TRUE(allLines().empty());
    }
}

// Accumulators 1-3 each against accumulator 0, lane by lane: one unflushed
// line per group, and no counted failure.
TEST_P(CpuSeam, ALaneCheckFindsADisagreeingLaneInEveryAccumulator)
{
    for (int32_t accumulator = 1; accumulator < 4; ++accumulator) {
        for (int32_t lane = 0; lane < GetParam().lanes; ++lane) {
            SCOPED_TRACE(testing::Message() << "accumulator " << accumulator << ", lane " << lane);
            fake::reset();
            ASSERT_NO_FATAL_FAILURE(SetUp());
            benchState.repeatCount = 1;
            benchState.capturing = 1;
            seam::cpuLoops.spoilCall = 5;
            seam::cpuLoops.spoilRow = accumulator;
            seam::cpuLoops.spoilLane = lane;
            GetParam().kernel();
            EXPECT_EQ(benchState.errorCount, 0);
            EXPECT_TRUE(flushedLines().empty()) << "the lane line is not flushed";
            EXPECT_EQ(allLines(), std::vector<std::string>{"ERR=1"});
        }
    }
}

// A lane of accumulator 0 disagrees with the other three and, while
// measuring, with the reference: one lane line and one counted comparison line.
TEST_P(CpuSeam, ASpoiledFirstAccumulatorFailsBothChecks)
{
    for (int32_t lane = 0; lane < GetParam().lanes; ++lane) {
        SCOPED_TRACE(testing::Message() << "lane " << lane);
        fake::reset();
        ASSERT_NO_FATAL_FAILURE(SetUp());
        benchState.repeatCount = 1;
        captureReference();
        seam::cpuLoops.calls = 0;
        seam::cpuLoops.spoilCall = groups() - 1;
        seam::cpuLoops.spoilRow = 0;
        seam::cpuLoops.spoilLane = lane;
        GetParam().kernel();
        EXPECT_EQ(benchState.errorCount, 1);
        EXPECT_EQ(allLines(), std::vector<std::string>(2, "ERR=1"));
    }
}

INSTANTIATE_TEST_SUITE_P(Sets, CpuSeam, ::testing::ValuesIn(cpuCases),
                         [](const ::testing::TestParamInfo<CpuCase>& info) { return std::string(setName(info.param.set)); });

// Calibration on the fake clock: a first pass of 10 ms gives repeatCount 100,
// and the reference is what the second pass computed with it.
class Calibration : public CpuSeam {};

TEST_P(Calibration, TheSecondPassRunsWithTheCalibratedCountAndBecomesTheReference)
{
    fake::reset();
    fake::state.processor.amd3dnow = GetParam().set == Set::Amd3dnow;
    fake::state.frequency = 1000000;
    ASSERT_EQ(startWith(markedLine(std::string("CPU ") + GetParam().setWord + " T 5 F R.TXT")), 1);
    seam::cpuLoops.counting = true;
    // Mark and reading of each pass, in microseconds; the second pass's time is not used.
    fake::state.readings = {0, 10000, 20000, 900000};
    ASSERT_EQ(prepareRun(), 1);
    EXPECT_EQ(benchState.repeatCount, 100);
    for (int32_t i = 0; i < operandCount; ++i) {
        ASSERT_EQ(ref(i), 2.0 * 25 * 100) << "entry " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Sets, Calibration, ::testing::ValuesIn(cpuCases),
                         [](const ::testing::TestParamInfo<CpuCase>& info) { return std::string(setName(info.param.set)); });

} // namespace
