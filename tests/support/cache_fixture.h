#pragma once

#include "driver/cache_block.h"
#include "kernels/kernels.h"
#include "tests/support/kernel_fixture.h"

#include <cmath>
#include <limits>

// The three CACHE kernels and what tells them apart, for tests run on each.
struct CacheCase {
    Set set;
    KernelFunction kernel;
    int32_t mode;
    int32_t sliceLength;    // operands per group
    int32_t groupsIn4Kb;
};

inline const CacheCase cacheCases[] = {
    {Set::Sse, kernelCacheSse, 3, 32, 8},
    {Set::Sse2, kernelCacheSse2, 4, 16, 8},
    {Set::Amd3dnow, kernelCache3dnow, 5, 16, 16},
};

class CacheKernel : public KernelCaseFixture<CacheCase> {
protected:
    // A block of the given size in KB, filled as a run fills it.
    void prepareBlock(int32_t kilobytes)
    {
        runConfig.modeNumber = GetParam().mode;
        double blockCount = kilobytes / 4;
        if (doubles()) {
            blockCount *= 0.5;
        }
        ASSERT_NO_FATAL_FAILURE(allocateWorkingBuffer(GetParam().set, blockCount));
        fillCacheBlock();
        benchState.repeatCount = 1;
        for (int32_t i = 0; i < operandCount; ++i) {
            setOut(i, std::numeric_limits<double>::quiet_NaN());
        }
    }

    int32_t writtenOutputs() const
    {
        int32_t count = 0;
        for (int32_t i = 0; i < operandCount; ++i) {
            count += std::isnan(out(i)) ? 0 : 1;
        }
        return count;
    }
};

inline std::string cacheCaseName(const ::testing::TestParamInfo<CacheCase>& info)
{
    return setName(info.param.set);
}
