#pragma once

#include <cstdint>

// The mode number selects the kernel: instruction-set index (SSE 0, SSE2 1,
// 3DNow! 2) plus three times the test index (CPU 0, CACHE 1, RAM 2).
enum BenchMode : int32_t {
    ModeCpuSse = 0,
    ModeCpuSse2 = 1,
    ModeCpu3dnow = 2,
    ModeCacheSse = 3,
    ModeCacheSse2 = 4,
    ModeCache3dnow = 5,
    ModeRamSse = 6,
    ModeRamSse2 = 7,
    ModeRam3dnow = 8,
};

constexpr int32_t benchModeCount = 9;
constexpr int32_t firstCacheMode = ModeCacheSse;
constexpr int32_t firstRamMode = ModeRamSse;

inline bool isRamMode(int32_t mode) { return mode >= firstRamMode; }
