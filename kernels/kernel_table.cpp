#include "kernels/kernels.h"

const KernelFunction kernelTable[benchModeCount] = {
    kernelCpuSse,   kernelCpuSse2,   kernelCpu3dnow,  // CPU
    kernelCacheSse, kernelCacheSse2, kernelCache3dnow, // CACHE
    kernelRamSse,   kernelRamSse2,   kernelRam3dnow,  // RAM
};
