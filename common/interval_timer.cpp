#include "common/interval_timer.h"

#include "platform/platform.h"

IntervalTimer intervalTimer;

void timerMark()
{
    intervalTimer.startCount = platform::readCounter();
}

void timerElapsed()
{
    const int64_t difference = platform::readCounter() - intervalTimer.startCount;
    // The frequency is read anew on every reading rather than cached.
    intervalTimer.elapsedSeconds =
        static_cast<double>(difference) / static_cast<double>(platform::counterFrequency());
}
