#pragma once

#include <cstdint>

constexpr int32_t brandStringSize = 64;
constexpr int32_t systemSummarySize = 260;

// What the processor and the system are; filled once by probeSystem.
struct CpuProbe {
    uint32_t signature = 0;      // leaf 1 EAX: family, model, stepping
    uint32_t featureBits = 0;    // leaf 1 EDX
    uint32_t extFeatureBits = 0; // leaf 0x80000001 EDX
    int32_t hasSse = 0;
    int32_t sseUsable = 0;
    int32_t hasSse2 = 0;
    int32_t sse2Usable = 0;
    int32_t has3dnow = 0;
    char brandString[brandStringSize] = {};
    char systemSummary[systemSummarySize] = {};
};

extern CpuProbe cpuProbe;

void probeSystem();
void readBrandString();
void readFeatureLeaves();
