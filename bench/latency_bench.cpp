// tarne_latency's step against a bare C++ chase of the same chain, in one
// process: per round one step of the program's own code (its timed loop,
// calibration and counting, chase_run.h) and one plain `p = p->next` loop of
// as many loads, the program first in even rounds and the bare loop first in
// odd ones. The ratio of their speeds (bare nanoseconds a load over the
// program's) measures what the program adds around its loads.
//
//   latency_bench SIZE_KB ROUNDS
//
// Prints one Markdown row: size, the program's and the bare loop's median
// nanoseconds a load, and the median, minimum and maximum of the per-round
// ratios.
#include "latency/chain.h"
#include "latency/chain_buffer.h"
#include "latency/chase_loop.h"
#include "latency/chase_run.h"
#include "platform/platform.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr double stepSeconds = 1.0;

// The bare chase's last line is stored here, so that its loop cannot be left out.
const ChainLine* volatile reachedLine = nullptr;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Nanoseconds a load of a plain chase of `loads` lines from `from`.
double bareChase(const ChainLine* from, uint64_t loads)
{
    const int64_t start = platform::readCounter();
    const ChainLine* p = from;
    for (uint64_t i = 0; i < loads; ++i) {
        p = p->next;
    }
    const double seconds =
        static_cast<double>(platform::readCounter() - start) / static_cast<double>(platform::counterFrequency());
    reachedLine = p;
    return seconds * 1e9 / static_cast<double>(loads);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: latency_bench SIZE_KB ROUNDS\n");
        return 2;
    }
    const uint64_t bytes = std::strtoull(argv[1], nullptr, 10) * 1024;
    const int rounds = std::atoi(argv[2]);
    if (const char* refusal = chainSizeRefusal(bytes)) {
        std::fprintf(stderr, "latency_bench: %s\n", refusal);
        return 2;
    }
    ChainBuffer buffer;
    if (rounds < 1 || !allocateChainBuffer(static_cast<size_t>(bytes), buffer)) {
        std::fprintf(stderr, "latency_bench: no rounds, or no buffer of %llu bytes\n",
                     static_cast<unsigned long long>(bytes));
        return 2;
    }
    const uint32_t count = static_cast<uint32_t>(bytes / 64);
    buildRandomChain(buffer.lines, count);
    ChaseRun run = startChase(buffer.lines, count);
    calibrateChase(run);

    // About a step's loads: the calibrated call takes about 10 ms.
    const uint64_t bareLoads =
        static_cast<uint64_t>(run.iterationsPerCall) * chaseLoadsPerIteration * static_cast<uint64_t>(stepSeconds / 0.01);
    std::vector<double> program, bare, ratios;
    for (int round = 0; round < rounds; ++round) {
        double programNs = 0.0, bareNs = 0.0;
        for (int side = 0; side < 2; ++side) {
            if ((side == 0) == (round % 2 == 0)) {
                const StepFigures step = chaseStep(run, stepSeconds);
                programNs = step.seconds * 1e9 / static_cast<double>(step.loads);
            } else {
                bareNs = bareChase(run.p, bareLoads);
            }
        }
        if (!chasePositionAgrees(run)) {
            std::fprintf(stderr, "latency_bench: the count check failed\n");
            return 1;
        }
        program.push_back(programNs);
        bare.push_back(bareNs);
        ratios.push_back(bareNs / programNs);
    }
    std::printf("| %llu KB | %.2f | %.2f | %.4f | %.4f | %.4f |\n", static_cast<unsigned long long>(bytes / 1024),
                median(program), median(bare), median(ratios), *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()));
    releaseChainBuffer(buffer);
    return 0;
}
