#pragma once

#include <cstdint>

// The timed loops of the CPU kernels. Each loads its eight registers from the
// five scratch rows, runs the 32-instruction body `iterations` times, and
// stores the four accumulators back to rows 0-3. Kept out of line under fixed
// names so that the machine-code test can find them.
extern "C" {
void cpuLoopSse(float* scratch, int32_t iterations);
void cpuLoopSse2(double* scratch, int32_t iterations);
void cpuLoop3dnow(float* scratch, int32_t iterations);
}
