#include "driver/measure_step.h"

#include "common/bench_mode.h"
#include "common/bench_state.h"
#include "common/interval_timer.h"
#include "common/run_state.h"
#include "driver/calibration.h"
#include "driver/prepare_run.h"
#include "driver/report.h"
#include "kernels/kernels.h"
#include "platform/platform.h"
#include "shell/run_config.h"

namespace {

constexpr int32_t failingCallLimit = 3;   // a call with more failures ends the step's loop
constexpr int32_t failingStepLimit = 4;   // the fifth failing step ends the run
constexpr double reportInterval = 60.0;   // seconds between periodic lines

int32_t currentResult()
{
    const double total = isRamMode(runConfig.modeNumber) ? benchState.megabytesTotal : benchState.workTotal;
    return truncatedQuotient(total, intervalTimer.elapsedSeconds);
}

bool runIsOver()
{
    if (benchState.errorSteps > failingStepLimit) {
        return true;
    }
    if (platform::escapeKeyState() != benchState.escapeAtStart) {
        return true;
    }
    return static_cast<double>(runConfig.durationLimit) <= intervalTimer.elapsedSeconds;
}

} // namespace

void advanceRamPhase()
{
    switch (benchState.ramPhase) {
    case 0:
        timerElapsed();
        writeMegabytes(benchState.megabytesPerCall);
        writeReadWrite(truncatedQuotient(benchState.megabytesTotal, intervalTimer.elapsedSeconds));
        benchState.megabytesTotal = 0.0;
        timerMark();
        benchState.ramPhase = 1;
        break;
    case 1:
        timerElapsed();
        writeMegabytes(benchState.megabytesPerCall);
        writeReadOnly(truncatedQuotient(benchState.megabytesTotal, intervalTimer.elapsedSeconds));
        benchState.repeatCount = calibratedRepeatCount(intervalTimer.elapsedSeconds);
        benchState.megabytesTotal = 0.0;
        timerMark();
        benchState.ramPhase = 2;
        break;
    case 7:
        benchState.ramPhase = 2;
        break;
    default:
        benchState.ramPhase += 1;
        break;
    }
}

int measureStep()
{
    const platform::Priority saved = platform::currentPriority();
    platform::raisePriority();
    benchState.capturing = 0;

    const KernelFunction kernel = kernelTable[runConfig.modeNumber];
    const bool ramRun = isRamMode(runConfig.modeNumber);
    do {
        kernel();
        if (ramRun) {
            advanceRamPhase();
        }
        timerElapsed();
    } while (benchState.errorCount <= failingCallLimit && intervalTimer.elapsedSeconds < benchState.stepEnd);

    // The next step ends one second after this step's last reading.
    benchState.stepEnd = intervalTimer.elapsedSeconds + 1.0;
    if (benchState.errorCount > 0) {
        benchState.errorCount = 0;
        benchState.errorSteps += 1;
    }

    if (runIsOver()) {
        writeResult(runConfig.modeNumber, currentResult());
        shellState.runState = Finish;
        releaseWorkingBuffer();
    } else if (intervalTimer.elapsedSeconds > benchState.nextReport) {
        benchState.nextReport += reportInterval;
        writeResult(runConfig.modeNumber, currentResult());
    }

    platform::restorePriority(saved);
    return 1;
}
