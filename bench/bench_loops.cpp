// Times one bare timed loop, without the module around it, so that the
// module's own figure for the same kernel and size can be judged against it.
//
//   bench_loops cpu|cache|ram sse|sse2 SIZE_KB
//
// Prints one number: MFLOP/s (cpu, cache) or MB/s of the read loop (ram),
// counted as the module counts them. The operands are the module's own tables,
// and the cache block is filled by the module's own code.
#include "common/bench_mode.h"
#include "common/bench_state.h"
#include "common/shared_buffers.h"
#include "driver/cache_block.h"
#include "driver/operand_tables.h"
#include "kernels/cache_timed_loops.h"
#include "kernels/cpu_timed_loops.h"
#include "kernels/ram_timed_loops.h"
#include "platform/platform.h"
#include "shell/run_config.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

double now()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

// Grows the count until one run lasts at least a quarter of a second, scales
// it to about one second, then keeps the best of three runs: this is a shared
// machine, and the best run is the one least disturbed by others.
template <typename Work>
double bestRate(Work work, double unitsPerCount)
{
    int32_t count = 1;
    double seconds = 0.0;
    for (;;) {
        const double start = now();
        work(count);
        seconds = now() - start;
        if (seconds >= 0.25 || count >= (1 << 29)) {
            break;
        }
        count *= 2;
    }
    const double scaled = count / seconds;
    count = scaled > 2147483647.0 ? 2147483647 : static_cast<int32_t>(scaled);
    double best = 0.0;
    for (int run = 0; run < 3; ++run) {
        const double start = now();
        work(count);
        const double rate = count * unitsPerCount / (now() - start);
        best = rate > best ? rate : best;
    }
    return best;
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

// The scratch rows of the module's CPU kernel for the first operand group,
// written anew before every call: the loop stores its accumulators over rows
// 0-3, and a second call on those would drift off the fixed point into
// denormals, which are slow.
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

template <typename Element>
double cpuRate(void (*loop)(Element*, int32_t), const Element* operands, int32_t lanes)
{
    Element* scratch = allocate<Element>(5 * lanes);
    auto run = [&](int32_t iterations) {
        setUpGroup(scratch, operands, lanes);
        loop(scratch, iterations);
    };
    // One iteration: 32 vector operations of `lanes` lanes.
    const double rate = bestRate(run, 32.0 * lanes);
    platform::alignedRelease(scratch);
    return rate;
}

// Walks the block group by group as the module's CACHE kernel does, each
// group read `iterations` times: one operation per element per iteration.
template <typename Element>
double cacheRate(void (*loop)(const Element*, const Element*, Element*, int32_t), const Element* operands,
                 Element* block, Element* out, int32_t elements, int32_t sliceLength)
{
    const int32_t groupLength = 4 * sliceLength;
    auto walk = [&](int32_t iterations) {
        int32_t offset = 0;
        for (int32_t first = 0; first + groupLength <= elements; first += groupLength) {
            loop(operands + offset, block + first, out + offset, iterations);
            offset = offset + sliceLength > 1023 ? 0 : offset + sliceLength;
        }
    };
    return bestRate(walk, elements);
}

// Fills the buffer once with window copies, then times read passes over it.
template <typename Element>
double ramRate(void (*write)(const Element*, Element*, int32_t, Element*),
               void (*read)(const Element*, int32_t, int32_t, Element*), const Element* operands,
               size_t bytes, int32_t windowBytes)
{
    Element* buffer = allocate<Element>(bytes / sizeof(Element));
    Element* scratch = allocate<Element>(16 / sizeof(Element));
    const int32_t copies = static_cast<int32_t>(bytes / windowBytes);
    write(operands, buffer, copies, scratch);
    // The accumulators start from the scratch, which must hold zeros.
    auto passesOver = [&](int32_t passes) {
        std::memset(scratch, 0, 16);
        read(buffer, passes, copies / 2, scratch);
    };
    const double rate = bestRate(passesOver, static_cast<double>(bytes));
    // Intact memory reads back to zero; anything else makes the figure void.
    for (size_t i = 0; i < 16 / sizeof(Element); ++i) {
        if (!(scratch[i] == 0)) {
            std::fprintf(stderr, "bench_loops: the read loop did not sum to zero\n");
            std::exit(1);
        }
    }
    platform::alignedRelease(scratch);
    platform::alignedRelease(buffer);
    return rate;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4 || (std::strcmp(argv[2], "sse") != 0 && std::strcmp(argv[2], "sse2") != 0)) {
        std::fprintf(stderr, "usage: bench_loops cpu|cache|ram sse|sse2 SIZE_KB\n");
        return 2;
    }
    const bool sse2 = std::strcmp(argv[2], "sse2") == 0;
    const size_t kb = std::strtoul(argv[3], nullptr, 10);
    if (!allocateOperandTables()) {
        std::fprintf(stderr, "bench_loops: cannot allocate the operand tables\n");
        return 1;
    }
    fillOperandTables();
    // The priority of the module's measurement steps, so that both figures
    // compete alike with whatever else runs on the machine.
    platform::raisePriority();
    const float* singles = operandTables.operandSingles;
    const double* doubles = operandTables.operandDoubles;

    double rate = 0.0;
    if (std::strcmp(argv[1], "cpu") == 0) {
        rate = sse2 ? cpuRate(cpuLoopSse2, doubles, 2) : cpuRate(cpuLoopSse, singles, 4);
    } else if (std::strcmp(argv[1], "cache") == 0) {
        // The module's own block: blockCount and the block as its preparation leaves them.
        runConfig.modeNumber = sse2 ? ModeCacheSse2 : ModeCacheSse;
        benchState.blockCount = sse2 ? kb / 4 / 2.0 : kb / 4;
        const auto elements = static_cast<int32_t>(benchState.blockCount * 1024.0);
        if (sse2) {
            benchState.workDoubles = allocate<double>(elements);
            fillCacheBlock();
            rate = cacheRate(cacheLoopSse2, doubles, benchState.workDoubles, referenceResults.outDoubles, elements, 16);
        } else {
            benchState.workSingles = allocate<float>(elements);
            fillCacheBlock();
            rate = cacheRate(cacheLoopSse, singles, benchState.workSingles, referenceResults.outSingles, elements, 32);
        }
    } else if (std::strcmp(argv[1], "ram") == 0) {
        rate = sse2 ? ramRate(ramWriteSse2, ramReadSse2, doubles, kb * 1024, 128)
                    : ramRate(ramWriteSse, ramReadSse, singles, kb * 1024, 128);
    } else {
        std::fprintf(stderr, "bench_loops: unknown test %s\n", argv[1]);
        return 2;
    }
    std::printf("%.0f\n", rate / 1e6);
    return 0;
}
