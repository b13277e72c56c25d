// CACHE test: floating-point throughput with every multiplier and addend read
// from a block of the chosen size, one group at a time.
#include "common/bench_state.h"
#include "common/shared_buffers.h"
#include "driver/report.h"
#include "kernels/cache_kernel.h"
#include "kernels/kernels.h"

namespace {

// One flushed line and one counted failure per group that differs.
template <typename Element>
void compareGroup(const Element* out, const Element* ref, int32_t sliceLength)
{
    for (int32_t j = 0; j < sliceLength; ++j) {
        if (!(out[j] == ref[j])) {
            benchState.errorCount += 1;
            writeVerificationFailure(true);
            return;
        }
    }
}

template <typename Element>
int runCacheKernel(const CacheVariant<Element>& variant, const Element* operands, const Element* block,
                   Element* out, const Element* ref)
{
    benchState.errorCount = 0;
    const int32_t iterations = benchState.repeatCount * cacheIterationsPerRepeat;
    benchState.workPerCall = (iterations * benchState.blockCount) * cacheMflopPerIterationBlock;
    const int32_t elementCount = static_cast<int32_t>(benchState.blockCount * 1024.0);
    const int32_t groupLength = 4 * variant.sliceLength;

    int32_t offset = 0;
    // Whole groups only, as the block pattern was written.
    for (int32_t first = 0; first + groupLength <= elementCount; first += groupLength) {
        variant.timedLoop(operands + offset, block + first, out + offset, iterations);
        if (!benchState.capturing) {
            compareGroup(out + offset, ref + offset, variant.sliceLength);
        }
        offset += variant.sliceLength;
        if (offset > 1023) {
            offset = 0;
        }
    }
    benchState.workTotal = benchState.workTotal + benchState.workPerCall;
    return 1;
}

} // namespace

int kernelCacheSse()
{
    return runCacheKernel(cacheSse, operandTables.operandSingles, benchState.workSingles,
                          referenceResults.outSingles, referenceResults.refSingles);
}

int kernelCacheSse2()
{
    return runCacheKernel(cacheSse2, operandTables.operandDoubles, benchState.workDoubles,
                          referenceResults.outDoubles, referenceResults.refDoubles);
}

int kernelCache3dnow()
{
    return runCacheKernel(cache3dnow, operandTables.operandSingles, benchState.workSingles,
                          referenceResults.outSingles, referenceResults.refSingles);
}
