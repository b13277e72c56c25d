// RAM test: memory bandwidth over the working buffer. A write phase fills the
// buffer with copies of a window of the operand table; every call then reads
// it repeatCount times, adding one copy and subtracting the next, so that
// intact memory sums to exactly zero.
#include "common/bench_state.h"
#include "common/shared_buffers.h"
#include "driver/report.h"
#include "kernels/kernels.h"
#include "kernels/ram_kernel.h"
#include "kernels/zero_sum.h"

namespace {

// A check sum that is not zero counts one failure and writes one flushed line.
template <typename Element>
void testLanes(const Element* scratch, int32_t lanes)
{
    if (!sumIsZero(scratch, lanes)) {
        benchState.errorCount += 1;
        writeVerificationFailure(true);
    }
}

template <typename Element>
int runRamKernel(const RamVariant<Element>& variant, const Element* operands, Element* buffer, Element* scratch)
{
    benchState.megabytesPerCall = (benchState.repeatCount * benchState.blockCount) * variant.megabyteFactor;
    const int32_t copies = static_cast<int32_t>(variant.storeCountFactor * benchState.blockCount);
    const int32_t iterationsPerPass = copies / 2;
    benchState.errorCount = 0;
    const Element* window = operands + benchState.ramOffset;

    if (benchState.ramPhase == 0 || benchState.ramPhase == 7) {
        // The next write phase takes the next window; this call keeps its own.
        benchState.ramOffset += variant.windowLength;
        if (benchState.ramOffset > 1023) {
            benchState.ramOffset = 0;
        }
        benchState.megabytesPerCall = benchState.blockCount * variant.megabyteFactor + benchState.megabytesPerCall;
        variant.writeBlock(window, buffer, copies, scratch);
        testLanes(scratch, variant.lanes);
    }

    for (int32_t i = 0; i < variant.lanes; ++i) {
        scratch[i] = static_cast<Element>(0.0);
    }
    variant.readBlock(buffer, benchState.repeatCount, iterationsPerPass, scratch);
    testLanes(scratch, variant.lanes);

    benchState.megabytesTotal = benchState.megabytesTotal + benchState.megabytesPerCall;
    return 1;
}

} // namespace

int kernelRamSse()
{
    return runRamKernel(ramSse, operandTables.operandSingles, benchState.workSingles, referenceResults.outSingles);
}

int kernelRamSse2()
{
    return runRamKernel(ramSse2, operandTables.operandDoubles, benchState.workDoubles, referenceResults.outDoubles);
}

int kernelRam3dnow()
{
    return runRamKernel(ram3dnow, operandTables.operandSingles, benchState.workSingles, referenceResults.outSingles);
}
