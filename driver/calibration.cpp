#include "driver/calibration.h"

int32_t calibratedRepeatCount(double seconds)
{
    if (seconds < 0.001) {
        return 1024;
    }
    const int32_t count = static_cast<int32_t>(1.0 / seconds);
    return count < 1 ? 1 : count;
}
