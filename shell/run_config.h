#pragma once

#include "common/contract_sizes.h"

#include <cstdint>

constexpr int32_t reportPathSize = 260;

// The run as the command line describes it; built once by startModule.
struct RunConfig {
    int32_t modeNumber = 0;
    int32_t doublePrecision = 0;
    uint8_t selectedSse = 0;
    uint8_t selectedSse2 = 0;
    uint8_t selected3dnow = 0;
    char reportPath[reportPathSize] = "tarne_mark";
    int32_t durationLimit = 0; // seconds; 0 ends the run after one step
    int32_t cacheKb = contract::defaultCacheSizeKb;
    int32_t ramKb = contract::defaultRamSizeKb;
    int32_t cacheSizesKb[contract::cacheSizeCount] = {};
    int32_t ramSizesKb[contract::ramSizeCount] = {};
};

extern RunConfig runConfig;
