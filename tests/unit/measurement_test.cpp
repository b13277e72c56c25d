// Calibration and the timed steps on the fake clock: end conditions,
// periodic lines, failing steps, Escape, and the RAM phase machine.
#include "common/bench_state.h"
#include "common/interval_timer.h"
#include "common/run_state.h"
#include "common/shared_buffers.h"
#include "driver/calibration.h"
#include "driver/measure_step.h"
#include "driver/prepare_run.h"
#include "tests/support/fake_platform.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Drives calibration, the timed steps and the RAM phase machine on a counter that the tests move
// by hand. The fixture starts a run from a command line, prepares it with quarter-second calls and
// then sets the clock back to zero, so a reading queued afterwards is the time since measurement
// began. A test then calls measureStep or advanceRamPhase and checks benchState, shellState and
// the lines in R.TXT. The kernels run for real, and a failing result is made by changing the
// captured reference after preparation, never before it.
constexpr int64_t second = 1000000; // fake counter frequency

class Measurement : public ::testing::Test {
protected:
    void SetUp() override
    {
        fake::reset();
        fake::state.frequency = second;
    }
    void TearDown() override { fake::reset(); }

    // Starts the run of the marker word and words, and prepares it with
    // calibration calls of a quarter second each; the clock then reads 0 at
    // the start of measurement.
    void prepare(const std::string& words)
    {
        ASSERT_EQ(startWith(markedLine(words)), 1);
        // A calibrated run sees 0.25 s for its first call and so gets a repeat count of 4, on
        // which the MFLOP figures below are built. A RAM run makes no such call and keeps 1.
        fake::state.counterStep = second / 4;
        ASSERT_EQ(prepareRun(), 1);
        fake::state.counterStep = 0;
        fake::state.counter = 0;
        // The start mark must go back to zero with the counter, or elapsed times would be off by
        // the time spent in preparation.
        intervalTimer.startCount = 0;
    }

    // One step whose kernel calls end at the given clock readings, in seconds.
    void stepWithReadings(std::vector<double> seconds)
    {
        // Readings are added behind those still queued, so a step that ends early leaves its rest
        // to the next step. 0.4 s becomes 400000 ticks.
        for (double s : seconds) {
            fake::state.readings.push_back(static_cast<int64_t>(s * second));
        }
        measureStep();
    }

    std::vector<std::string> resultLines()
    {
        std::vector<std::string> lines = scratch.lines("R.TXT");
        // The header takes nine lines, the last being the Mode label, so results begin at index 9.
        // The file must already hold the header, since begin() + 9 is not checked.
        return std::vector<std::string>(lines.begin() + 9, lines.end());
    }

    // Overwrites two doubles per group, because an SSE2 result holds two. Call it after prepare,
    // which captures the reference anew.
    void spoilReference(int32_t groups)
    {
        for (int32_t i = 0; i < 2 * groups; ++i) {
            referenceResults.refDoubles[i] = -1.0;
        }
    }

    ScratchWorkingDirectory scratch;
};

// The count is how many calls fit in one second, truncated and kept within 1 to 1024. 0.0015 s
// gives 666, not 667; 0.0009 s would give 1111 and is capped; 3.0 s would give 0 and is raised to
// 1. A time of zero gives the cap.
TEST(Calibration, RepeatCountFromTheFirstCall)
{
    struct Case {
        double seconds;
        int32_t repeatCount;
    };
    const Case cases[] = {{0.0009, 1024}, {0.0, 1024}, {0.001, 1000}, {0.0015, 666}, {0.002, 500},
                          {0.0042, 238},  {0.25, 4},   {1.0, 1},      {3.0, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(calibratedRepeatCount(c.seconds), c.repeatCount) << c.seconds << " s";
    }
}

TEST_F(Measurement, PreparationCalibratesCapturesAndResetsTheState)
{
    ASSERT_NO_FATAL_FAILURE(prepare("CPU SSE2 T 5 F R.TXT"));
    EXPECT_EQ(benchState.repeatCount, 4); // a quarter-second first call
    EXPECT_EQ(benchState.capturing, 1);
    EXPECT_EQ(benchState.stepEnd, 1.0);
    EXPECT_EQ(benchState.nextReport, 60.0);
    EXPECT_EQ(benchState.workTotal, 0.0);
    EXPECT_EQ(benchState.errorSteps, 0);
    for (int32_t i = 0; i < operandCount; ++i) {
        // ASSERT stops at the first entry that differs, so a bad capture reports one index instead
        // of flooding the output.
        ASSERT_EQ(referenceResults.refDoubles[i], referenceResults.outDoubles[i]) << i;
    }
    EXPECT_EQ(fake::state.escapeSamples, 1);
    EXPECT_EQ(fake::state.raises, 0) << "calibration runs at the starting priority";
}

TEST_F(Measurement, ARamRunMakesNoCallInPreparation)
{
    ASSERT_EQ(startWith(markedLine("RAM SSE K 4 F R.TXT")), 1);
    ASSERT_EQ(prepareRun(), 1);
    // The count stays 1 until the second RAM call is timed.
    EXPECT_EQ(benchState.repeatCount, 1);
    EXPECT_EQ(fake::state.counterReads, 1) << "only the mark that starts measurement";
    EXPECT_EQ(referenceResults.refSingles[0], 0.0f);
    EXPECT_EQ(benchState.ramPhase, 0);
    EXPECT_EQ(benchState.ramOffset, 0);
}

TEST_F(Measurement, AStepEndingAtExactlySixtyWritesNoPeriodicLineAndTheNextDoes)
{
    ASSERT_NO_FATAL_FAILURE(prepare("CPU SSE2 T 1000 F R.TXT"));
    // Stands in for the 59 steps before it: one reading of 60.0 now ends a step. The report
    // condition is strict, so 60.0 against a nextReport of 60.0 writes nothing, while 61.0 writes
    // a line and moves nextReport to 120.
    benchState.stepEnd = 60.0;
    stepWithReadings({60.0});
    EXPECT_TRUE(resultLines().empty());
    EXPECT_EQ(benchState.stepEnd, 61.0);
    stepWithReadings({61.0});
    ASSERT_EQ(resultLines().size(), 1u);
    EXPECT_EQ(resultLines()[0].rfind("MF=", 0), 0u);
    EXPECT_EQ(benchState.nextReport, 120.0);
    EXPECT_NE(shellState.runState, Finish) << "the run goes on";
}

TEST_F(Measurement, ADurationOf120GivesOnePeriodicAndOneFinalLine)
{
    ASSERT_NO_FATAL_FAILURE(prepare("CPU SSE2 T 120 F R.TXT"));
    fake::state.counterStep = second; // every call ends one second later
    int steps = 0;
    // The bound of 200 makes a run that never finishes fail the test rather than hang it.
    while (shellState.runState != Finish && steps < 200) {
        measureStep();
        ++steps;
    }
    EXPECT_EQ(steps, 120);
    const std::vector<std::string> lines = resultLines();
    // The periodic line comes at 61 s and the next is due only after 120 s, so the step ending at
    // exactly 120 s adds the final line alone.
    ASSERT_EQ(lines.size(), 2u);
    // 25 x repeatCount 4 x 0.032768 MFLOP per one-second call: 3.2768 MFLOP/s.
    EXPECT_EQ(lines[0], "MF=3");
    EXPECT_EQ(lines[1], "MF=3");
    EXPECT_EQ(benchState.workSingles, nullptr);
    EXPECT_EQ(benchState.workDoubles, nullptr) << "the working buffer is released at the end";
    EXPECT_EQ(fake::state.raises, fake::state.restores);
}

// nextReport grows by 60 per line written and does not jump past the present time. After 125 s it
// is 120, which 126 s has already passed, so the second line follows at once and 180 comes next.
TEST_F(Measurement, ALongStepWritesOneLineAndTheNextStepAnotherAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(prepare("CPU SSE2 T 1000 F R.TXT"));
    stepWithReadings({125.0});
    EXPECT_EQ(resultLines().size(), 1u);
    EXPECT_EQ(benchState.nextReport, 120.0);
    stepWithReadings({126.0});
    EXPECT_EQ(resultLines().size(), 2u);
    EXPECT_EQ(benchState.nextReport, 180.0);
}

TEST_F(Measurement, NoDurationEndsAfterOneStep)
{
    ASSERT_NO_FATAL_FAILURE(prepare("CPU SSE2 F R.TXT"));
    // The step ends at the first reading that reaches 1.0 s, hence three calls. 3 x 3.2768 / 1.1
    // is 8.94, cut to 8.
    stepWithReadings({0.4, 0.8, 1.1});
    EXPECT_EQ(shellState.runState, Finish);
    const std::vector<std::string> lines = resultLines();
    ASSERT_EQ(lines.size(), 1u);
    // Three calls of 25 x 4 x 0.032768 MFLOP in 1.1 s.
    EXPECT_EQ(lines[0], "MF=8");
}

TEST_F(Measurement, ACallWithMoreThanThreeFailuresEndsItsStep)
{
    ASSERT_NO_FATAL_FAILURE(prepare("CPU SSE2 T 1000 F R.TXT"));
    // Four failing groups are one more than a call may have before it cuts its step short. The
    // step ends at 0.2 s although its end was set to 1.0 s, and the next end is 0.2 + 1.
    spoilReference(4);
    stepWithReadings({0.2, 0.4});
    EXPECT_EQ(fake::state.readings.size(), 1u) << "one call, then the step ended";
    EXPECT_EQ(benchState.errorSteps, 1);
    EXPECT_EQ(benchState.errorCount, 0);
    EXPECT_EQ(benchState.stepEnd, 1.2);
}

// Failing steps add up over the whole run; good steps between them do not set the count back. The
// fifth, at step 77, ends the run long before its duration.
TEST_F(Measurement, FiveFailingStepsEndTheRunHoweverFarApart)
{
    ASSERT_NO_FATAL_FAILURE(prepare("CPU SSE2 T 100000 F R.TXT"));
    const double saved = referenceResults.refDoubles[0];
    const int failingSteps[] = {1, 9, 30, 31, 77};
    double clock = 0.0;
    int next = 0;
    for (int step = 1; step <= 77; ++step) {
        const bool fails = step == failingSteps[next];
        // One wrong entry is a single failing group: enough for an ERR line, too few to cut the
        // step short. The captured value goes back for the steps in between, which must pass.
        referenceResults.refDoubles[0] = fails ? -1.0 : saved;
        clock += 1.0;
        stepWithReadings({clock});
        // The index reaches 5 only at step 77, where the loop ends, so failingSteps is not read
        // past its last entry.
        next += fails ? 1 : 0;
        if (step < 77) {
            ASSERT_NE(shellState.runState, Finish) << "ended early at step " << step;
        }
    }
    EXPECT_EQ(shellState.runState, Finish);
    EXPECT_EQ(benchState.errorSteps, 5);
    const std::vector<std::string> lines = resultLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "ERR=1"), 5);
    EXPECT_EQ(lines.back().rfind("MF=", 0), 0u) << "the final line comes last";
}

TEST_F(Measurement, AnyChangeOfTheEscapeStateEndsTheRun)
{
    // The high bit alone, the low bit alone and both together: a check of just one bit would miss
    // one of these.
    for (int16_t changed : {int16_t(-32768), int16_t(1), int16_t(-32767)}) {
        fake::reset();
        fake::state.frequency = second;
        ASSERT_NO_FATAL_FAILURE(prepare("CPU SSE2 T 1000 F R.TXT"));
        // A step takes one sample, so the first two steps see no change and the third does. Only
        // the final line is written.
        fake::state.escapeStates = {0, 0, changed};
        stepWithReadings({1.0});
        stepWithReadings({2.0});
        EXPECT_NE(shellState.runState, Finish);
        stepWithReadings({3.0});
        EXPECT_EQ(shellState.runState, Finish) << "state " << changed;
        EXPECT_EQ(resultLines().size(), 1u);
    }
}

TEST_F(Measurement, TheRamPhasesRunZeroOneThenTwoToSevenForever)
{
    std::vector<int32_t> phases;
    ASSERT_NO_FATAL_FAILURE(prepare("RAM SSE K 4 F R.TXT"));
    fake::state.counterStep = second / 1000;
    for (int call = 0; call < 20; ++call) {
        // Read before the call, so the list holds the phase in which a call runs. After 7 the
        // phase returns to 2, which keeps the one-time work of phases 0 and 1 from being repeated.
        phases.push_back(benchState.ramPhase);
        advanceRamPhase();
    }
    const std::vector<int32_t> expected = {0, 1, 2, 3, 4, 5, 6, 7, 2, 3, 4, 5, 6, 7, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(phases, expected);
}

TEST_F(Measurement, TheSecondRamCallSetsTheRepeatCount)
{
    struct Case {
        double seconds;
        int32_t repeatCount;
    };
    for (const Case& c : {Case{0.0042, 238}, Case{0.0009, 1024}}) {
        fake::reset();
        fake::state.frequency = second;
        ASSERT_NO_FATAL_FAILURE(prepare("RAM SSE K 4 F R.TXT"));
        // Skips the first call. The start mark is zero, so the single queued reading is the length
        // of the second call: 0.0042 s gives 238 calls per second.
        benchState.ramPhase = 1;
        fake::state.readings = {static_cast<int64_t>(c.seconds * second)};
        advanceRamPhase();
        EXPECT_EQ(benchState.repeatCount, c.repeatCount) << c.seconds;
        EXPECT_EQ(benchState.megabytesTotal, 0.0);
        EXPECT_EQ(benchState.ramPhase, 2);
    }
}

TEST_F(Measurement, AOneStepRamRunWritesItsLinesInOrder)
{
    ASSERT_NO_FATAL_FAILURE(prepare("RAM SSE K 4 F R.TXT"));
    // The first call ends at 0.5 s and the clock restarts; the second call
    // takes 0.25 s; later calls a quarter second each until one second after
    // the restart.
    fake::state.readings = {500000, 500000, 600000, 750000, 750000};
    // The queue ends with the restart mark at 0.75 s. The loop's own reading takes the next
    // quarter second, then the calls in phases 2, 3 and 4 end 0.5, 0.75 and 1.0 s after the
    // restart, and the last of them ends the step.
    fake::state.counterStep = second / 4;
    measureStep();
    EXPECT_EQ(shellState.runState, Finish);
    const std::vector<std::string> lines = resultLines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "MB=0.01"); // 0.008192: written and read once
    EXPECT_EQ(lines[1], "RW=0");    // 0.008192 MB in 0.5 s
    EXPECT_EQ(lines[2], "MB=0.00"); // 0.004096: read once
    EXPECT_EQ(lines[3], "RO=0");
    EXPECT_EQ(lines[4], "AV=0");
    EXPECT_EQ(benchState.repeatCount, 4);
    EXPECT_EQ(benchState.ramPhase, 5) << "calls in phases 0, 1, 2, 3 and 4";
}

} // namespace
