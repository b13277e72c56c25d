#pragma once

#include <cstdint>

// The timed loops of the CACHE kernels, one group per call: the eight
// accumulators are loaded from the operand slice, the 32-instruction body
// reads the whole group as memory operands `iterations` times, and the
// accumulators are stored to the output slice.
extern "C" {
void cacheLoopSse(const float* operands, const float* group, float* out, int32_t iterations);
void cacheLoopSse2(const double* operands, const double* group, double* out, int32_t iterations);
void cacheLoop3dnow(const float* operands, const float* group, float* out, int32_t iterations);
}
