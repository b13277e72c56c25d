#pragma once

#include <cstdint>

// The timed loops of the RAM kernels.
//
// Write block: loads the window into registers 0-7, stores it `copies` times
// end to end from the buffer's first byte, then reads the first copy back,
// subtracts the window, folds the eight registers into register 0 and stores
// it to the scratch.
//
// Read block: starts eight accumulators from the (zeroed) scratch, makes
// `passes` passes of `iterationsPerPass` iterations (ADD one copy, SUB the
// next), folds them and stores the sum to the scratch.
extern "C" {
void ramWriteSse(const float* window, float* buffer, int32_t copies, float* scratch);
void ramReadSse(const float* buffer, int32_t passes, int32_t iterationsPerPass, float* scratch);
void ramWriteSse2(const double* window, double* buffer, int32_t copies, double* scratch);
void ramReadSse2(const double* buffer, int32_t passes, int32_t iterationsPerPass, double* scratch);
void ramWrite3dnow(const float* window, float* buffer, int32_t copies, float* scratch);
void ramRead3dnow(const float* buffer, int32_t passes, int32_t iterationsPerPass, float* scratch);
}
