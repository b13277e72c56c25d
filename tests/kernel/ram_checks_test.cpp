// Both checks of the RAM kernels fail wherever a difference lies: in each of
// the eight vector positions of the window and in each lane, with exactly the
// lines and counts that a failed check makes.
#include "tests/support/ram_fixture.h"

#include <cmath>
#include <limits>

namespace {

struct Spot {
    int32_t position; // vector position in the window, 0-7
    int32_t lane;
};

class RamChecks : public RamKernel {
protected:
    std::vector<Spot> everySpot() const
    {
        std::vector<Spot> spots;
        for (int32_t position = 0; position < 8; ++position) {
            for (int32_t lane = 0; lane < GetParam().lanes; ++lane) {
                spots.push_back({position, lane});
            }
        }
        return spots;
    }
    int32_t elementOf(Spot spot) const { return spot.position * GetParam().lanes + spot.lane; }
};

TEST_P(RamChecks, TheReadCheckFindsADifferenceInEveryPositionAndLane)
{
    for (const Spot spot : everySpot()) {
        SCOPED_TRACE(testing::Message() << "position " << spot.position << ", lane " << spot.lane);
        ASSERT_NO_FATAL_FAILURE(restart(4));
        benchState.ramPhase = 0;
        GetParam().kernel();
        ASSERT_EQ(benchState.errorCount, 0);
        // The last copy no longer cancels the one before it in this element.
        const int32_t lastCopy = (copies() - 1) * GetParam().windowLength;
        setElement(lastCopy + elementOf(spot), 0.0);
        benchState.ramPhase = 2;
        GetParam().kernel();
        EXPECT_EQ(benchState.errorCount, 1);
        EXPECT_EQ(flushedLines(), std::vector<std::string>{"ERR=1"});
        for (int32_t lane = 0; lane < GetParam().lanes; ++lane) {
            EXPECT_EQ(scratchLane(lane), lane == spot.lane ? operand(elementOf(spot)) : 0.0) << "lane " << lane;
        }
    }
}

// Infinity minus itself is NaN, so a window holding one never reads back as
// its own exact difference of zero. (3DNow! arithmetic has no infinity on a
// real processor; the emulated Athlon that runs these tests computes it as
// IEEE arithmetic does.)
TEST_P(RamChecks, TheWriteCheckFindsADifferenceInEveryPositionAndLane)
{
    for (const Spot spot : everySpot()) {
        SCOPED_TRACE(testing::Message() << "position " << spot.position << ", lane " << spot.lane);
        ASSERT_NO_FATAL_FAILURE(restart(4));
        setOperand(elementOf(spot), std::numeric_limits<double>::infinity());
        benchState.ramPhase = 0;
        GetParam().kernel();
        // The write check's line, then the read check's: the copies hold the infinity too.
        EXPECT_EQ(benchState.errorCount, 2);
        EXPECT_EQ(flushedLines(), std::vector<std::string>(2, "ERR=1"));
        benchState.ramPhase = 2;
        GetParam().kernel();
        EXPECT_EQ(benchState.errorCount, 1) << "a read-only call has the read check alone";
        EXPECT_EQ(flushedLines(), std::vector<std::string>(3, "ERR=1"));
        for (int32_t lane = 0; lane < GetParam().lanes; ++lane) {
            EXPECT_EQ(std::isnan(scratchLane(lane)), lane == spot.lane) << "lane " << lane;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sets, RamChecks, ::testing::ValuesIn(ramCases), ramCaseName);

} // namespace
