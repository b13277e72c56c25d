// The figures of a run computed from known work and known times on the fake
// clock: every MB, RW, RO, AV and MF value exactly, and where the clock and
// the totals restart. The kernels are the real ones; their work per call is
// known from the size and the repeat count.
#include "common/bench_state.h"
#include "common/run_state.h"
#include "driver/measure_step.h"
#include "driver/prepare_run.h"
#include "tests/support/fake_platform.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr double ticksPerSecond = 1000000.0; // fake counter frequency

class MeasuredFigures : public ::testing::Test {
protected:
    void SetUp() override
    {
        fake::reset();
        fake::state.frequency = static_cast<int64_t>(ticksPerSecond);
    }
    void TearDown() override { fake::reset(); }

    // Counter readings to come, given in seconds.
    static void readingsAt(std::vector<double> seconds)
    {
        for (double s : seconds) {
            fake::state.readings.push_back(static_cast<int64_t>(s * ticksPerSecond + 0.5));
        }
    }

    std::vector<std::string> resultLines() const
    {
        const std::vector<std::string> lines = scratch.lines("R.TXT");
        return std::vector<std::string>(lines.begin() + 9, lines.end());
    }

    ScratchWorkingDirectory scratch;
};

// A 4 MB SSE run: 4.194304 MB per read pass and per write phase.
TEST_F(MeasuredFigures, ARamRunsFiguresAndItsRestarts)
{
    ASSERT_EQ(startWith(markedLine("RAM SSE K 4096 T 2 F R.TXT")), 1);
    readingsAt({0.0}); // the mark that starts measurement
    ASSERT_EQ(prepareRun(), 1);

    readingsAt({
        0.004, 0.004, 0.004, // call 1 (phase 0): reading, new mark, loop reading
        0.104, 0.210, 0.210, // call 2 (phase 1): 0.1 s after the mark; the clock restarts at 0.210
        0.510, 0.810, 1.110, 1.410, // calls 3-6 (phases 2-5): 0.3 s each, the last one past 1.0
    });
    measureStep();
    // Call 1 wrote and read once: 8.388608 MB in 0.004 s. Call 2 read once:
    // 4.194304 MB in 0.1 s, so 10 passes per call from now on.
    EXPECT_TRUE(resultLines().empty()) << "MB, RW and RO wait for the next flush";
    EXPECT_EQ(benchState.repeatCount, 10);
    EXPECT_DOUBLE_EQ(benchState.megabytesTotal, 4 * 10 * 4.194304) << "calls 3-6 only";
    EXPECT_DOUBLE_EQ(benchState.stepEnd, 2.2) << "1.2 s after the restart, plus one";
    EXPECT_NE(shellState.runState, Finish);

    // Calls 7-10 (phases 6, 7, 2, 3); phase 7 writes as well.
    readingsAt({1.710, 2.010, 2.310, 2.610});
    measureStep();
    ASSERT_EQ(shellState.runState, Finish);
    const double total = (4 * 10 + 10 + (1 + 10) + 10 + 10) * 4.194304; // 339.738624 MB in 2.4 s
    EXPECT_DOUBLE_EQ(benchState.megabytesTotal, total);
    EXPECT_EQ(resultLines(),
              (std::vector<std::string>{"MB=8.39", "RW=2097", "MB=4.19", "RO=41", "AV=141"}));
}

struct FlopRun {
    const char* line;
    double firstPass;     // seconds of the first calibration call
    int32_t repeatCount;  // what it calibrates
    double mflopPerCall;
    std::vector<double> firstStep;  // call ends, seconds since measurement began
    std::vector<double> secondStep;
    const char* firstLine;  // MF after the first step (none: "")
    const char* finalLine;
};

const FlopRun flopRuns[] = {
    // 1024 x 1024 iterations over 1024 singles: 1073.741824 MFLOP per call.
    // 4 calls in 1.1 s give 3904.5; 6 calls in 2.2 s give 2928.4.
    {"CACHE SSE K 4 T 2 F R.TXT", 0.0002, 1024, 1073.741824, {0.25, 0.5, 0.75, 1.1}, {1.5, 2.2}, "",
     "MF=2928"},
    // 25 x 20 iterations of 32768 operations: 16.384 MFLOP per call.
    // 3 calls in 1.2 s give 40.96; 5 calls in 2.5 s give 32.768.
    {"CPU SSE2 T 2 F R.TXT", 0.05, 20, 16.384, {0.4, 0.8, 1.2}, {1.9, 2.5}, "", "MF=32"},
    // A periodic line at the first step past 60 s: 25 x 1024 iterations,
    // 838.8608 MFLOP per call, 2 calls in 60.5 s give 27.7; none at 61.5 s.
    {"CPU SSE2 T 100 F R.TXT", 0.0005, 1024, 838.8608, {0.4, 60.5}, {61.5}, "MF=27", ""},
};

TEST_F(MeasuredFigures, MflopPerSecondFromTheWorkOfEveryCallSinceMeasurementBegan)
{
    for (const FlopRun& run : flopRuns) {
        SCOPED_TRACE(run.line);
        fake::reset();
        fake::state.frequency = static_cast<int64_t>(ticksPerSecond);
        ASSERT_EQ(startWith(markedLine(run.line)), 1);
        // Both calibration passes (the second one's time is not used), then
        // the mark that starts measurement at 10 s on the counter.
        readingsAt({1.0, 1.0 + run.firstPass, 2.0, 9.0, 10.0});
        ASSERT_EQ(prepareRun(), 1);
        EXPECT_EQ(benchState.repeatCount, run.repeatCount);
        EXPECT_EQ(benchState.workTotal, 0.0);

        std::vector<double> ends;
        for (double s : run.firstStep) {
            ends.push_back(10.0 + s);
        }
        readingsAt(ends);
        measureStep();
        EXPECT_DOUBLE_EQ(benchState.workTotal, run.firstStep.size() * run.mflopPerCall);
        const std::vector<std::string> afterFirst = resultLines();
        EXPECT_EQ(afterFirst, std::string(run.firstLine).empty() ? std::vector<std::string>{}
                                                                 : std::vector<std::string>{run.firstLine});

        ends.clear();
        for (double s : run.secondStep) {
            ends.push_back(10.0 + s);
        }
        readingsAt(ends);
        measureStep();
        const size_t calls = run.firstStep.size() + run.secondStep.size();
        EXPECT_DOUBLE_EQ(benchState.workTotal, calls * run.mflopPerCall) << "the total never restarts";
        if (std::string(run.finalLine).empty()) {
            EXPECT_NE(shellState.runState, Finish);
            EXPECT_EQ(resultLines(), afterFirst);
        } else {
            EXPECT_EQ(shellState.runState, Finish);
            std::vector<std::string> expected = afterFirst;
            expected.push_back(run.finalLine);
            EXPECT_EQ(resultLines(), expected);
        }
    }
}

} // namespace
