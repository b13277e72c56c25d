#include "shell/start_module.h"

#include "common/run_state.h"
#include "driver/operand_tables.h"
#include "platform/platform.h"
#include "shell/command_line.h"
#include "shell/module_main.h"
#include "shell/probe.h"

const char* startRefusal = nullptr;

namespace {

int refuse(const char* reason)
{
    startRefusal = reason;
    return 0;
}

// Refusals after the probe also request the stop.
int refuseAndShutDown(const char* reason)
{
    shutdownModule();
    return refuse(reason);
}

} // namespace

int startModule(void* instance, char* commandLine, int)
{
    startRefusal = nullptr;
    static CommandWords words;
    if (const char* reason = readMarkedWords(commandLine, words)) {
        return refuse(reason);
    }
    if (!platform::createHiddenWindow(instance)) {
        return refuse("the hidden window cannot be created");
    }
    probeSystem();
    if (!cpuProbe.hasSse && !cpuProbe.hasSse2 && !cpuProbe.has3dnow) {
        return refuseAndShutDown("the processor has none of SSE, SSE2 and 3DNow!");
    }
    buildSizeTables();
    shellState.exitAfterFinish = 1;
    shellState.runState = Prepare;
    if (const char* reason = readRunConfig(words)) {
        return refuseAndShutDown(reason);
    }
    if (!allocateOperandTables()) {
        return refuseAndShutDown("the operand tables cannot be allocated");
    }
    fillOperandTables();
    return 1;
}
