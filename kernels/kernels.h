#pragma once

#include "common/bench_mode.h"

// Every kernel takes no arguments, talks to the driver through benchState, the
// shared buffers and the report, and returns 1.
using KernelFunction = int (*)();

int kernelCpuSse();
int kernelCpuSse2();
int kernelCpu3dnow();
int kernelCacheSse();
int kernelCacheSse2();
int kernelCache3dnow();
int kernelRamSse();
int kernelRamSse2();
int kernelRam3dnow();

// Indexed by the mode number.
extern const KernelFunction kernelTable[benchModeCount];
