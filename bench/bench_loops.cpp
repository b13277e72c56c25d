// Runs the bare timed loops the way a run of the module calls its kernel, for
// a given number of seconds, without the module around them: the same
// calibration rule, the same work per call and, for RAM, the same mix of
// write phases and read passes. So the module's figure against this one
// measures what the driver, the checks and the accounting cost, not the design.
//
//   bench_loops cpu|cache|ram sse|sse2 SIZE_KB SECONDS
//
// Prints one number: MFLOP/s (cpu, cache) or MB/s (ram), counted as the
// module counts them. The operands are the module's own tables; the work per
// call, the variants and the CPU groups' set-up are the kernels' own, and the
// cache block is filled by the module's own code.
#include "common/bench_mode.h"
#include "common/bench_state.h"
#include "common/shared_buffers.h"
#include "driver/cache_block.h"
#include "driver/calibration.h"
#include "driver/operand_tables.h"
#include "kernels/cache_kernel.h"
#include "kernels/cpu_kernel.h"
#include "kernels/ram_kernel.h"
#include "platform/platform.h"
#include "shell/run_config.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>

namespace {

double now()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

// One call of the bare loops with a repeat count; returns its work (MFLOP or MB).
using Call = std::function<double(int32_t repeatCount)>;

// As a run does it: one timed call with repeat count 1 calibrates the count,
// then calls follow back to back until `seconds` have passed; the figure is
// their work over their time.
double rateOver(const Call& call, double seconds)
{
    const double start = now();
    call(1);
    const int32_t repeatCount = calibratedRepeatCount(now() - start);
    const double measureStart = now();
    double work = 0.0;
    double elapsed = 0.0;
    do {
        work += call(repeatCount);
        elapsed = now() - measureStart;
    } while (elapsed < seconds);
    return work / elapsed;
}

template <typename Element>
Element* allocate(size_t elements)
{
    auto* block = static_cast<Element*>(platform::alignedAllocate(elements * sizeof(Element)));
    if (block == nullptr) {
        std::fprintf(stderr, "bench_loops: cannot allocate %zu bytes\n", elements * sizeof(Element));
        std::exit(1);
    }
    return block;
}

// Every operand group through the loop, as the kernel walks them.
template <typename Element>
Call cpuCall(const CpuVariant<Element>& variant, const Element* operands)
{
    Element* scratch = allocate<Element>(5 * variant.lanes);
    return [=](int32_t repeatCount) {
        const int32_t iterations = cpuIterationsPerRepeat * repeatCount;
        for (int32_t first = 0; first < operandCount; first += variant.lanes) {
            setUpGroup(scratch, operands + first, variant.lanes);
            variant.timedLoop(scratch, iterations);
        }
        return iterations * cpuMflopPerIteration;
    };
}

// The block group by group, as the kernel walks it.
template <typename Element>
Call cacheCall(const CacheVariant<Element>& variant, const Element* operands, Element* block, Element* out,
               double blockCount)
{
    const auto elements = static_cast<int32_t>(blockCount * 1024.0);
    return [=](int32_t repeatCount) {
        const int32_t iterations = repeatCount * cacheIterationsPerRepeat;
        const int32_t groupLength = 4 * variant.sliceLength;
        int32_t offset = 0;
        for (int32_t first = 0; first + groupLength <= elements; first += groupLength) {
            variant.timedLoop(operands + offset, block + first, out + offset, iterations);
            offset = offset + variant.sliceLength > 1023 ? 0 : offset + variant.sliceLength;
        }
        return (iterations * blockCount) * cacheMflopPerIterationBlock;
    };
}

// The module's RAM sequence: its first call writes and reads once, its
// second reads once and sets the repeat count; from then on every call reads
// repeatCount passes and every sixth one writes first. The first two calls
// are the calibration of rateOver; the figure covers the calls after them.
template <typename Element>
double ramRate(const RamVariant<Element>& variant, const Element* operands, size_t bytes, double seconds)
{
    Element* buffer = allocate<Element>(bytes / sizeof(Element));
    Element* scratch = allocate<Element>(variant.lanes);
    std::memset(buffer, 0, bytes);
    // The block count of a run over this size, and the kernel's work from it.
    const double blockCount = bytes / (1024.0 * sizeof(Element));
    const auto copies = static_cast<int32_t>(variant.storeCountFactor * blockCount);
    const double megabytes = blockCount * variant.megabyteFactor;
    int32_t phase = 0;
    auto call = [&](int32_t repeatCount) {
        double moved = repeatCount * megabytes;
        if (phase == 0 || phase == 7) {
            variant.writeBlock(operands, buffer, copies, scratch);
            moved += megabytes;
        }
        std::memset(scratch, 0, variant.lanes * sizeof(Element));
        variant.readBlock(buffer, repeatCount, copies / 2, scratch);
        phase = phase == 7 ? 2 : phase + 1;
        return moved;
    };
    call(1); // phase 0: the write and read that the calibration below does not see
    const double rate = rateOver(call, seconds);
    // Intact memory reads back to zero; anything else makes the figure void.
    for (int32_t i = 0; i < variant.lanes; ++i) {
        if (!(scratch[i] == 0)) {
            std::fprintf(stderr, "bench_loops: the read loop did not sum to zero\n");
            std::exit(1);
        }
    }
    return rate;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5 || (std::strcmp(argv[2], "sse") != 0 && std::strcmp(argv[2], "sse2") != 0)) {
        std::fprintf(stderr, "usage: bench_loops cpu|cache|ram sse|sse2 SIZE_KB SECONDS\n");
        return 2;
    }
    const bool sse2 = std::strcmp(argv[2], "sse2") == 0;
    const size_t kb = std::strtoul(argv[3], nullptr, 10);
    const double seconds = std::strtod(argv[4], nullptr);
    if (!allocateOperandTables()) {
        std::fprintf(stderr, "bench_loops: cannot allocate the operand tables\n");
        return 1;
    }
    fillOperandTables();
    const float* singles = operandTables.operandSingles;
    const double* doubles = operandTables.operandDoubles;

    double rate = 0.0;
    if (std::strcmp(argv[1], "cpu") == 0) {
        platform::raisePriority(); // as the module's steps do
        rate = rateOver(sse2 ? cpuCall(cpuSse2, doubles) : cpuCall(cpuSse, singles), seconds);
    } else if (std::strcmp(argv[1], "cache") == 0) {
        // The module's own block: blockCount and the block as its preparation leaves them.
        runConfig.modeNumber = sse2 ? ModeCacheSse2 : ModeCacheSse;
        benchState.blockCount = sse2 ? kb / 4 / 2.0 : kb / 4;
        const auto elements = static_cast<int32_t>(benchState.blockCount * 1024.0);
        Call call;
        if (sse2) {
            benchState.workDoubles = allocate<double>(elements);
            fillCacheBlock();
            call = cacheCall(cacheSse2, doubles, benchState.workDoubles, referenceResults.outDoubles,
                             benchState.blockCount);
        } else {
            benchState.workSingles = allocate<float>(elements);
            fillCacheBlock();
            call = cacheCall(cacheSse, singles, benchState.workSingles, referenceResults.outSingles,
                             benchState.blockCount);
        }
        platform::raisePriority();
        rate = rateOver(call, seconds);
    } else if (std::strcmp(argv[1], "ram") == 0) {
        platform::raisePriority();
        rate = sse2 ? ramRate(ramSse2, doubles, kb * 1024, seconds) : ramRate(ramSse, singles, kb * 1024, seconds);
    } else {
        std::fprintf(stderr, "bench_loops: unknown test %s\n", argv[1]);
        return 2;
    }
    std::printf("%.0f\n", rate);
    return 0;
}
