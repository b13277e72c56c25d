#pragma once

#include <cstdint>

// Measurement state shared by the driver and the kernels. One instance,
// benchState; a test resets it with `benchState = BenchState{};`.
struct BenchState {
    int32_t repeatCount = 0;       // repetitions per kernel call
    double blockCount = 1.0;       // working buffer size in blocks of 1024 elements
    float* workSingles = nullptr;  // working buffer of single-precision runs
    double* workDoubles = nullptr; // working buffer of SSE2 runs
    int32_t capturing = 0;         // CPU/CACHE kernels capture instead of compare
    double workPerCall = 0.0;      // MFLOP of the last CPU or CACHE call
    double workTotal = 0.0;        // MFLOP since measurement began
    double megabytesPerCall = 0.0; // MB moved by the last RAM call
    double megabytesTotal = 0.0;   // MB since the RAM clock last restarted
    int32_t errorCount = 0;        // failures counted by the current kernel call
    int32_t errorSteps = 0;        // steps whose last call counted failures
    int32_t ramPhase = 0;          // 0, 1, then 2..7 forever
    int32_t ramOffset = 0;         // element index of the RAM window
    double stepEnd = 0.0;          // seconds: end of the current step
    double nextReport = 0.0;       // seconds: a periodic line is due after this
    int16_t escapeAtStart = 0;     // Escape key state sampled at the end of preparation
};

extern BenchState benchState;
