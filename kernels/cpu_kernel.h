#pragma once

#include "kernels/cpu_timed_loops.h"

#include <cstdint>

// What one CPU kernel call does, declared once: the kernel's accounting reads
// it and the bench times the same work with it.

// T = 25 x repeatCount iterations, each 32 vector operations on every
// operand, 32768 operations in all.
constexpr int32_t cpuIterationsPerRepeat = 25;
constexpr double cpuMflopPerIteration = 0.032768;

template <typename Element>
struct CpuVariant {
    int32_t lanes;
    int32_t failureThreshold; // the call stops once errorCount exceeds it
    void (*timedLoop)(Element*, int32_t);
};

inline constexpr CpuVariant<float> cpuSse = {4, 7, cpuLoopSse};
inline constexpr CpuVariant<double> cpuSse2 = {2, 3, cpuLoopSse2};
inline constexpr CpuVariant<float> cpu3dnow = {2, 3, cpuLoop3dnow};

// Fills the five scratch rows of one operand group before its timed loop;
// defined for float and double.
template <typename Element>
void setUpGroup(Element* scratch, const Element* operands, int32_t lanes);
