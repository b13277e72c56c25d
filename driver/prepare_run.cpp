#include "driver/prepare_run.h"

#include "common/bench_mode.h"
#include "common/bench_state.h"
#include "common/interval_timer.h"
#include "common/shared_buffers.h"
#include "driver/cache_block.h"
#include "driver/calibration.h"
#include "driver/report.h"
#include "kernels/kernels.h"
#include "platform/platform.h"
#include "shell/module_main.h"
#include "shell/run_config.h"

#include <cstring>

namespace {

size_t workingBufferBytes()
{
    const double bytesPerBlock = runConfig.doublePrecision ? 8192.0 : 4096.0;
    return static_cast<size_t>(benchState.blockCount * bytesPerBlock);
}

int allocateWorkingBuffer()
{
    const size_t bytes = workingBufferBytes();
    void* buffer = platform::alignedAllocate(bytes);
    if (buffer == nullptr) {
        return 0;
    }
    std::memset(buffer, 0, bytes);
    if (runConfig.doublePrecision) {
        benchState.workDoubles = static_cast<double*>(buffer);
    } else {
        benchState.workSingles = static_cast<float*>(buffer);
    }
    return 1;
}

void fillWorkingBuffer()
{
    if (runConfig.modeNumber < firstCacheMode) {
        if (runConfig.doublePrecision) {
            std::memcpy(benchState.workDoubles, operandTables.operandDoubles, operandCount * sizeof(double));
        } else {
            std::memcpy(benchState.workSingles, operandTables.operandSingles, operandCount * sizeof(float));
        }
    } else if (runConfig.modeNumber < firstRamMode) {
        fillCacheBlock();
    }
    // RAM runs start from the zeroed buffer.
}

// Two timed capturing calls: the first sets repeatCount, the second leaves
// the reference results in the output buffer.
void calibrate()
{
    const KernelFunction kernel = kernelTable[runConfig.modeNumber];
    timerMark();
    kernel();
    timerElapsed();
    benchState.repeatCount = calibratedRepeatCount(intervalTimer.elapsedSeconds);
    timerMark();
    kernel();
    timerElapsed();
}

void captureReference()
{
    if (runConfig.doublePrecision) {
        for (int32_t i = 0; i < operandCount; ++i) {
            referenceResults.refDoubles[i] = referenceResults.outDoubles[i];
        }
    } else {
        for (int32_t i = 0; i < operandCount; ++i) {
            referenceResults.refSingles[i] = referenceResults.outSingles[i];
        }
    }
}

} // namespace

int prepareRun()
{
    if (!openReport(runConfig.reportPath)) {
        shutdownModule();
        return 0;
    }
    if (!allocateWorkingBuffer()) {
        writeMemoryError();
        shutdownModule();
        return 0;
    }
    fillWorkingBuffer();
    writeReportHeader();

    benchState.capturing = 1;
    benchState.repeatCount = 1;
    if (!isRamMode(runConfig.modeNumber)) {
        calibrate();
        captureReference();
    }
    benchState.escapeAtStart = platform::escapeKeyState();
    timerMark(); // the start of timed measurement

    benchState.stepEnd = 1.0;
    benchState.nextReport = 60.0;
    benchState.workTotal = 0.0;
    benchState.megabytesTotal = 0.0;
    benchState.errorSteps = 0;
    benchState.ramPhase = 0;
    benchState.ramOffset = 0;
    return 1;
}

void releaseWorkingBuffer()
{
    if (runConfig.doublePrecision) {
        platform::alignedRelease(benchState.workDoubles);
        benchState.workDoubles = nullptr;
    } else {
        platform::alignedRelease(benchState.workSingles);
        benchState.workSingles = nullptr;
    }
}
