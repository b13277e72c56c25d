#pragma once

#include "kernels/ram_timed_loops.h"

#include <cstdint>

// What one RAM kernel call does, declared once: the kernel's accounting reads
// it and the bench times the same work with it.
template <typename Element>
struct RamVariant {
    int32_t windowLength;      // E: elements in the eight-vector window
    double storeCountFactor;   // S: window copies per block
    double megabyteFactor;     // F: megabytes per block, read or written once
    int32_t lanes;             // scratch lanes under test
    void (*writeBlock)(const Element*, Element*, int32_t, Element*);
    void (*readBlock)(const Element*, int32_t, int32_t, Element*);
};

inline constexpr RamVariant<float> ramSse = {32, 32.0, 0.004096, 4, ramWriteSse, ramReadSse};
inline constexpr RamVariant<double> ramSse2 = {16, 64.0, 0.008192, 2, ramWriteSse2, ramReadSse2};
inline constexpr RamVariant<float> ram3dnow = {16, 64.0, 0.004096, 2, ramWrite3dnow, ramRead3dnow};
