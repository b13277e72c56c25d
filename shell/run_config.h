#pragma once

#include <cstdint>

constexpr int32_t reportPathSize = 260;
constexpr int32_t cacheSizeCount = 11; // 4 KB .. 4 MB
constexpr int32_t ramSizeCount = 19;   // 4 KB .. 1 GB

// The run as the command line describes it; built once by startModule.
struct RunConfig {
    int32_t modeNumber = 0;
    int32_t doublePrecision = 0;
    uint8_t selectedSse = 0;
    uint8_t selectedSse2 = 0;
    uint8_t selected3dnow = 0;
    char reportPath[reportPathSize] = "tarne_mark";
    int32_t durationLimit = 0; // seconds; 0 ends the run after one step
    int32_t cacheKb = 4;
    int32_t ramKb = 4096;
    int32_t cacheSizesKb[cacheSizeCount] = {};
    int32_t ramSizesKb[ramSizeCount] = {};
};

extern RunConfig runConfig;
