#pragma once

#include <cstdint>

// Repetitions that make one kernel call last about one second, from the
// duration of a call of one repetition: 1024 under a millisecond, else
// trunc(1 / seconds), at least 1.
int32_t calibratedRepeatCount(double seconds);
