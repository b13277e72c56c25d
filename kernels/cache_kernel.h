#pragma once

#include "kernels/cache_timed_loops.h"

#include <cstdint>

// What one CACHE kernel call does, declared once: the kernel's accounting
// reads it and the bench times the same work with it.

// T = 1024 x repeatCount iterations, each one operation per element of the block.
constexpr int32_t cacheIterationsPerRepeat = 1024;
constexpr double cacheMflopPerIterationBlock = 0.001024;

template <typename Element>
struct CacheVariant {
    int32_t sliceLength; // S: operands per group, 8 x lanes
    void (*timedLoop)(const Element*, const Element*, Element*, int32_t);
};

inline constexpr CacheVariant<float> cacheSse = {32, cacheLoopSse};
inline constexpr CacheVariant<double> cacheSse2 = {16, cacheLoopSse2};
inline constexpr CacheVariant<float> cache3dnow = {16, cacheLoop3dnow};
