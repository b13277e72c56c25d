#pragma once
// tarne_latency's report, in the module's line conventions and through the
// module's report stream (driver/report.h: opening, MEM ERR=1, ERR=1,
// closing): the header, a line per step, the final line.
#include "latency/chase_run.h"

#include <cstdint>

struct LatencyHeader {
    int32_t sizeKb = 0;
    uint32_t lineCount = 0;
    uint64_t hugeKb = 0;
    bool cycles = false; // whether CY lines follow: the TSC is invariant
};

// Title, notice, system summary (probeSystem's) and parameter section, flushed.
void writeLatencyHeader(const LatencyHeader& header);
// NS, and CY where cycles, of one step; flushed.
void writeStepLines(const StepFigures& step, bool cycles);
// AVCY where cycles, then AVNS, over every step; flushed.
void writeFinalLines(const StepFigures& total, bool cycles);
