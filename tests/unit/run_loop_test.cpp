// The message loop on the fake platform: start-up, the run states, quit
// messages and other messages, and the exit codes.
#include "common/run_state.h"
#include "driver/report.h"
#include "tests/support/fake_platform.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs the whole module through its message loop and checks the exit code, the final run state,
// the report file and the balance of buffers and priority changes. Messages reach the loop through
// the fake queue, either placed before the run or posted by a hook after a given number of steps.
// A run that ends by itself exits with 0, a failed preparation with 1, and a quit message with its
// own code. Command lines without F write to tarne_mark.
class RunLoop : public ::testing::Test {
protected:
    void SetUp() override
    {
        fake::reset();
        fake::state.counterStep = fake::state.frequency / 4; // a quarter second per reading
    }
    void TearDown() override { fake::reset(); }

    static platform::QueueMessage quit(int32_t code) { return {true, code}; }
    static platform::QueueMessage other() { return {false, 0}; }

    // Posts message once the run has made `steps` measurement steps.
    void postAfterSteps(int steps, platform::QueueMessage message)
    {
        // The hook runs before the loop looks at the queue, and a measurement step follows each
        // look that finds nothing. The first look in Measure therefore sees 0 steps done and the
        // third sees 2, which is when steps == 2 posts. The hook holds this, so it must not be
        // called once the fixture is gone.
        fake::state.beforePeek = [this, steps, message] {
            if (shellState.runState == Measure && !posted_) {
                if (measurePeeks_++ == steps) {
                    fake::state.queue.push_back(message);
                    posted_ = true;
                }
            }
        };
    }

    ScratchWorkingDirectory scratch;
    int measurePeeks_ = 0;
    bool posted_ = false;
};

bool hasResultLine(const std::vector<std::string>& lines)
{
    for (const std::string& line : lines) {
        // RAM runs end with AV and the others with MF, so either counts as a result.
        if (line.rfind("MF=", 0) == 0 || line.rfind("AV=", 0) == 0) {
            return true;
        }
    }
    return false;
}

TEST_F(RunLoop, ACompletedRunPreparesMeasuresFinishesAndExitsZero)
{
    EXPECT_EQ(runModuleWith(markedLine("CPU SSE T 2 F R.TXT")), 0);
    const std::vector<std::string> lines = scratch.lines("R.TXT");
    // Nine header lines and the final one; a two-second run is too short for a periodic line.
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[8], "Mode=SSE");
    EXPECT_EQ(lines[9].rfind("MF=", 0), 0u);
    EXPECT_EQ(report, nullptr) << "finishRun closed the report";
    EXPECT_EQ(shellState.runState, Idle);
    EXPECT_EQ(shellState.stopRequested, 1);
    EXPECT_EQ(fake::state.waits, 0) << "the loop never blocks during a run";
    EXPECT_TRUE(fake::state.live.empty()) << "shared and working buffers released";
    EXPECT_EQ(fake::state.raises, fake::state.restores);
}

TEST_F(RunLoop, ARefusedStartExitsZeroWithoutAReport)
{
    // The added X spoils the marker word, so the start is refused. A refusal is not an error,
    // hence exit code 0.
    EXPECT_EQ(runModuleWith(markerWord() + "X CPU SSE"), 0);
    EXPECT_FALSE(scratch.exists("tarne_mark"));
    EXPECT_EQ(fake::state.counterReads, 0);
}

TEST_F(RunLoop, QuitBeforeTheFirstIdleTurnEndsWithoutAReport)
{
    // Queued before the loop starts, so it is taken ahead of the idle turn that would have
    // prepared the run.
    fake::state.queue.push_back(quit(7));
    EXPECT_EQ(runModuleWith(markedLine("CPU SSE")), 7);
    EXPECT_FALSE(scratch.exists("tarne_mark"));
    EXPECT_EQ(fake::state.counterReads, 0) << "prepareRun never ran";
    EXPECT_TRUE(fake::state.live.empty());
}

TEST_F(RunLoop, QuitDuringMeasureEndsAfterTheCurrentStepWithoutAFinalLine)
{
    postAfterSteps(2, quit(42));
    EXPECT_EQ(runModuleWith(markedLine("CPU SSE2 T 30")), 42);
    // One raise and one restore per step: the two steps were completed and no third began.
    EXPECT_EQ(fake::state.raises, 2);
    EXPECT_EQ(fake::state.restores, 2);
    // The state stays at Measure because the quit leaves the loop without finishing the run, which
    // is also why there is no final line and the working buffer is still held.
    EXPECT_EQ(shellState.runState, Measure);
    const std::vector<std::string> lines = scratch.lines("tarne_mark");
    ASSERT_EQ(lines.size(), 9u) << "the header, flushed; no result line";
    EXPECT_EQ(lines[8], "Mode=SSE2");
    EXPECT_EQ(fake::state.live.size(), 1u) << "only the working buffer is left to the process exit";
}

TEST_F(RunLoop, AnotherMessageIsDispatchedBetweenStepsAndTheRunGoesOn)
{
    postAfterSteps(1, other());
    EXPECT_EQ(runModuleWith(markedLine("CPU SSE T 3")), 0);
    // The message is passed on once and does not count as a quit, so the run still reaches its
    // result line.
    EXPECT_EQ(fake::state.dispatched, 1);
    EXPECT_TRUE(hasResultLine(scratch.lines("tarne_mark")));
}

TEST_F(RunLoop, AFailedPreparationExitsOneAndReleasesTheBuffersOnce)
{
    EXPECT_EQ(runModuleWith(markedLine("CPU SSE F MISSING/R.TXT")), 1);
    // The failed preparation and the module's exit both lead to shutdown; a count above four would
    // mean a buffer was released twice.
    EXPECT_EQ(fake::state.releases, 4);
    EXPECT_TRUE(fake::state.live.empty());
    EXPECT_EQ(fake::state.raises, 0) << "no measurement step";
}

TEST_F(RunLoop, AMemoryFailureExitsOneWithTheMemoryLine)
{
    fake::state.failAllocation = 5; // the four shared buffers, then the working buffer
    EXPECT_EQ(runModuleWith(markedLine("RAM SSE2 K 1048576")), 1);
    // The line must be on disk although the run never reached measurement, and it stands without a
    // header.
    EXPECT_EQ(scratch.lines("tarne_mark"), std::vector<std::string>{"MEM ERR=1"});
    EXPECT_TRUE(fake::state.live.empty());
}

} // namespace
