#include "latency/chase_run.h"

#include "latency/chase_loop.h"
#include "latency/cycle_counter.h"
#include "platform/platform.h"

namespace {

constexpr double callSeconds = 0.01;
constexpr int32_t mostIterations = 1 << 28;

double secondsSince(int64_t startCount)
{
    return static_cast<double>(platform::readCounter() - startCount) / static_cast<double>(platform::counterFrequency());
}

} // namespace

ChaseRun startChase(ChainLine* lines, uint32_t count)
{
    ChaseRun run;
    run.start = lines;
    run.lineCount = count;
    run.p = lines;
    return run;
}

void chaseCall(ChaseRun& run, int32_t iterations)
{
    run.p = chaseLoop(run.p, iterations);
    run.loadsDone += static_cast<uint64_t>(iterations) * chaseLoadsPerIteration;
}

bool chasePositionAgrees(const ChaseRun& run)
{
    return run.p->ordinal == run.loadsDone % run.lineCount;
}

void calibrateChase(ChaseRun& run)
{
    int32_t iterations = 64;
    for (;;) {
        const int64_t start = platform::readCounter();
        chaseCall(run, iterations);
        const double seconds = secondsSince(start);
        if (seconds >= callSeconds || iterations >= mostIterations) {
            break;
        }
        // Grow by the shortfall, at most eightfold, so that a slow first call
        // (a cold cache, a page fault) cannot overshoot much.
        const double factor = seconds > 0.0 ? callSeconds / seconds : 8.0;
        const double grown = iterations * (factor < 8.0 ? factor + 0.1 : 8.0);
        iterations = grown < mostIterations ? static_cast<int32_t>(grown) : mostIterations;
    }
    run.iterationsPerCall = iterations;
}

StepFigures chaseStep(ChaseRun& run, double seconds)
{
    StepFigures figures;
    const uint64_t loadsBefore = run.loadsDone;
    const uint64_t tscStart = readTsc();
    const int64_t start = platform::readCounter();
    do {
        chaseCall(run, run.iterationsPerCall);
        figures.seconds = secondsSince(start);
    } while (figures.seconds < seconds);
    figures.tscTicks = readTsc() - tscStart;
    figures.loads = run.loadsDone - loadsBefore;
    return figures;
}
