// CPU test: floating-point throughput on data held in registers. Each call
// walks the whole operand table group by group; the set-up, the checks and the
// accounting here are plain scalar code around the timed loops.
#include "common/bench_state.h"
#include "common/shared_buffers.h"
#include "driver/report.h"
#include "kernels/cpu_kernel.h"
#include "kernels/kernels.h"

// Scratch rows: a, 0.6 / a, 0.5 a, -0.7 a, 1.4 a; each the correctly rounded
// result at the element's precision.
template <typename Element>
void setUpGroup(Element* scratch, const Element* operands, int32_t lanes)
{
    for (int32_t k = 0; k < lanes; ++k) {
        const Element a = operands[k];
        scratch[k] = a;
        scratch[lanes + k] = static_cast<Element>(0.6) / a;
        scratch[2 * lanes + k] = static_cast<Element>(0.5) * a;
        scratch[3 * lanes + k] = static_cast<Element>(-0.7) * a;
        scratch[4 * lanes + k] = static_cast<Element>(1.4) * a;
    }
}

// Instantiated here only, so that the bench runs the module's own compiled set-up.
template void setUpGroup(float*, const float*, int32_t);
template void setUpGroup(double*, const double*, int32_t);

namespace {

// The four accumulators did identical arithmetic and must agree lane by lane
// (a NaN never agrees). At most one unflushed line per group.
template <typename Element>
void checkLanes(const Element* scratch, int32_t lanes)
{
    for (int32_t i = 0; i < lanes; ++i) {
        const Element first = scratch[i];
        if (!(first == scratch[lanes + i]) || !(first == scratch[2 * lanes + i]) ||
            !(first == scratch[3 * lanes + i])) {
            writeVerificationFailure(false);
            return;
        }
    }
}

template <typename Element>
void captureOrCompare(const Element* scratch, Element* out, const Element* ref, int32_t lanes)
{
    if (benchState.capturing) {
        for (int32_t i = 0; i < lanes; ++i) {
            out[i] = scratch[i];
        }
        return;
    }
    for (int32_t i = 0; i < lanes; ++i) {
        if (!(ref[i] == scratch[i])) {
            benchState.errorCount += 1;
            writeVerificationFailure(true);
            return;
        }
    }
}

template <typename Element>
int runCpuKernel(const CpuVariant<Element>& variant, const Element* operands, Element* scratch, Element* out,
                 const Element* ref)
{
    benchState.errorCount = 0;
    const int32_t iterations = cpuIterationsPerRepeat * benchState.repeatCount;
    benchState.workPerCall = iterations * cpuMflopPerIteration;
    const int32_t lanes = variant.lanes;
    for (int32_t first = 0; first < operandCount; first += lanes) {
        setUpGroup(scratch, operands + first, lanes);
        variant.timedLoop(scratch, iterations);
        checkLanes(scratch, lanes);
        captureOrCompare(scratch, out + first, ref + first, lanes);
        if (benchState.errorCount > variant.failureThreshold) {
            writeVerificationFailure(true);
            break;
        }
    }
    benchState.workTotal = benchState.workTotal + benchState.workPerCall;
    return 1;
}

} // namespace

int kernelCpuSse()
{
    return runCpuKernel(cpuSse, operandTables.operandSingles, benchState.workSingles, referenceResults.outSingles,
                        referenceResults.refSingles);
}

int kernelCpuSse2()
{
    return runCpuKernel(cpuSse2, operandTables.operandDoubles, benchState.workDoubles, referenceResults.outDoubles,
                        referenceResults.refDoubles);
}

int kernelCpu3dnow()
{
    return runCpuKernel(cpu3dnow, operandTables.operandSingles, benchState.workSingles, referenceResults.outSingles,
                        referenceResults.refSingles);
}
