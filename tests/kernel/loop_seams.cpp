/*
 * Passes each call of a timed loop through a wrapper that can change memory just before the real
 * loop and, for the CPU loops, also just after it. What the wrappers do depends on shared globals
 * that start switched off, so by default the real loop's data stays untouched. The globals outlive
 * a test: set them before calling the kernel and reset them afterwards.
 */
#include "tests/kernel/loop_seams.h"

#include "kernels/cpu_timed_loops.h"
#include "kernels/ram_timed_loops.h"

namespace seam {

CpuLoops cpuLoops;
std::function<void()> beforeRamRead;

void reset()
{
    // A fresh value also brings the call count back to 0 and the spoiled call to -1, which the
    // count never equals from there.
    cpuLoops = CpuLoops{};
    beforeRamRead = nullptr;
}

} // namespace seam

namespace {

template <typename Element>
void beforeCpuLoop(Element* scratch, int32_t lanes)
{
    if (!seam::cpuLoops.counting) {
        return;
    }
    // One value per row, repeated over its lanes: with 4 lanes, row 2 fills elements 8 to 11, so
    // the scratch must hold at least 20.
    const Element rows[5] = {0, 1, 1, 1, 0};
    for (int32_t row = 0; row < 5; ++row) {
        for (int32_t lane = 0; lane < lanes; ++lane) {
            scratch[row * lanes + lane] = rows[row];
        }
    }
}

template <typename Element>
void afterCpuLoop(Element* scratch, int32_t lanes)
{
    seam::CpuLoops& loops = seam::cpuLoops;
    if (loops.calls == loops.spoilCall) {
        Element& value = scratch[loops.spoilRow * lanes + loops.spoilLane];
        // The added 1 matters for a lane holding 0, which doubling alone would leave unchanged; 50
        // becomes 101.
        value = value * 2 + 1;
    }
    // Counted after the comparison, so the first call is call 0, and counted even when nothing is
    // spoiled. A test that runs a kernel beforehand must set this back to 0.
    ++loops.calls;
}

void beforeRead()
{
    // Calling an empty std::function throws, so an unset hook has to be skipped.
    if (seam::beforeRamRead) {
        seam::beforeRamRead();
    }
}

} // namespace

extern "C" {

// The linker's --wrap binds each __real_ name to the original function. C linkage keeps the names
// unmangled, as that matching needs.
void __real_cpuLoopSse(float* scratch, int32_t iterations);
void __real_cpuLoopSse2(double* scratch, int32_t iterations);
void __real_cpuLoop3dnow(float* scratch, int32_t iterations);
void __real_ramReadSse(const float* buffer, int32_t passes, int32_t iterationsPerPass, float* scratch);
void __real_ramReadSse2(const double* buffer, int32_t passes, int32_t iterationsPerPass, double* scratch);
void __real_ramRead3dnow(const float* buffer, int32_t passes, int32_t iterationsPerPass, float* scratch);

void __wrap_cpuLoopSse(float* scratch, int32_t iterations)
{
    beforeCpuLoop(scratch, 4);
    __real_cpuLoopSse(scratch, iterations);
    afterCpuLoop(scratch, 4);
}

void __wrap_cpuLoopSse2(double* scratch, int32_t iterations)
{
    beforeCpuLoop(scratch, 2);
    __real_cpuLoopSse2(scratch, iterations);
    afterCpuLoop(scratch, 2);
}

void __wrap_cpuLoop3dnow(float* scratch, int32_t iterations)
{
    beforeCpuLoop(scratch, 2);
    __real_cpuLoop3dnow(scratch, iterations);
    afterCpuLoop(scratch, 2);
}

void __wrap_ramReadSse(const float* buffer, int32_t passes, int32_t iterationsPerPass, float* scratch)
{
    beforeRead();
    __real_ramReadSse(buffer, passes, iterationsPerPass, scratch);
}

void __wrap_ramReadSse2(const double* buffer, int32_t passes, int32_t iterationsPerPass, double* scratch)
{
    beforeRead();
    __real_ramReadSse2(buffer, passes, iterationsPerPass, scratch);
}

void __wrap_ramRead3dnow(const float* buffer, int32_t passes, int32_t iterationsPerPass, float* scratch)
{
    beforeRead();
    __real_ramRead3dnow(buffer, passes, iterationsPerPass, scratch);
}

} // extern "C"
