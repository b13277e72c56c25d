#pragma once

#include <cstdint>

// The measurement clock. Readers use the last stored reading, elapsedSeconds,
// never the current time.
struct IntervalTimer {
    int64_t startCount = 0;
    double elapsedSeconds = 0.0;
};

extern IntervalTimer intervalTimer;

void timerMark();
void timerElapsed();
