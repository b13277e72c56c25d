#include "shell/module_main.h"

#include "common/run_state.h"
#include "driver/measure_step.h"
#include "driver/operand_tables.h"
#include "driver/prepare_run.h"
#include "driver/report.h"
#include "platform/platform.h"
#include "shell/run_config.h"
#include "shell/start_module.h"

ShellState shellState;

namespace {

constexpr int exitCompleted = 0;
constexpr int exitRunFailed = 1; // prepareRun failed, or a step returned 0

// One idle turn: the work of the current run state.
void idleTurn(int& exitCode)
{
    switch (shellState.runState) {
    case Prepare:
        if (!prepareRun()) {
            exitCode = exitRunFailed;
            shutdownModule();
        }
        shellState.runState = Measure;
        break;
    case Measure:
        if (!measureStep()) {
            exitCode = exitRunFailed;
            closeReport();
            shutdownModule();
            shellState.runState = Idle;
        }
        break;
    case Finish:
        if (!finishRun()) {
            shutdownModule();
        }
        shellState.runState = Idle;
        if (shellState.exitAfterFinish) {
            shutdownModule();
        }
        break;
    default:
        platform::waitMessage();
        break;
    }
}

} // namespace

int moduleMain(void* instance, void*, char* commandLine, int showCommand)
{
    platform::useDoublePrecisionArithmetic();
    runConfig.selectedSse = 0;
    runConfig.selectedSse2 = 0;
    runConfig.selected3dnow = 0;
    if (!startModule(instance, commandLine, showCommand)) {
        return 0;
    }

    int exitCode = exitCompleted;
    while (shellState.stopRequested == 0) {
        platform::QueueMessage message;
        if (platform::peekMessage(message)) {
            if (message.isQuit) {
                exitCode = message.exitCode;
                shutdownModule();
                break;
            }
            int32_t quitCode = 0;
            if (!platform::retrieveAndDispatchMessage(quitCode)) {
                exitCode = quitCode;
                break;
            }
            continue;
        }
        idleTurn(exitCode);
    }
    return exitCode;
}

void shutdownModule()
{
    if (shellState.tablesAllocated) {
        releaseOperandTables();
        shellState.tablesAllocated = 0;
    }
    shellState.stopRequested = 1;
}

int finishRun()
{
    closeReport();
    return 1;
}
