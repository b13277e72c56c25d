#pragma once
// The chase as a run makes it: calls of the timed loop, every load counted,
// and the count checked against the line reached.
#include "latency/chain.h"

#include <cstdint>

struct ChaseRun {
    ChainLine* start = nullptr; // ordinal 0
    uint32_t lineCount = 0;
    ChainLine* p = nullptr;     // where the chase stands
    uint64_t loadsDone = 0;     // every load since start, calibration included
    int32_t iterationsPerCall = 1;
};

ChaseRun startChase(ChainLine* lines, uint32_t count);

// One call of the timed loop, its loads counted.
void chaseCall(ChaseRun& run, int32_t iterations);

// Whether the chase stands on the line the count says: loadsDone lines along
// a cycle of lineCount from ordinal 0.
bool chasePositionAgrees(const ChaseRun& run);

// Sets iterationsPerCall so that a call takes about 10 ms: the counter is
// read once per call, and its cost is lost in that.
void calibrateChase(ChaseRun& run);

struct StepFigures {
    uint64_t loads = 0;
    double seconds = 0.0;
    uint64_t tscTicks = 0;
};

// Calls of iterationsPerCall back to back until `seconds` have passed.
StepFigures chaseStep(ChaseRun& run, double seconds);
