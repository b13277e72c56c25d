#include "latency/latency_main.h"

#include "latency/chain_buffer.h"
#include "latency/chain_choice.h"
#include "latency/chase_run.h"
#include "latency/cycle_counter.h"
#include "latency/latency_options.h"
#include "latency/latency_report.h"
#include "driver/report.h"
#include "platform/platform.h"
#include "shell/command_line.h"
#include "shell/probe.h"

const char* latencyRefusal = nullptr;

namespace {

constexpr int exitCompleted = 0;
constexpr int exitRunFailed = 1; // no report, or no buffer (MEM ERR=1)
constexpr double stepSeconds = 1.0;

int refuse(const char* reason)
{
    latencyRefusal = reason;
    return exitCompleted;
}

// Whether a stop was asked for since the last look, and its exit code: the
// queue is looked at between steps only, as the module does.
bool stopRequested(int& exitCode)
{
    platform::QueueMessage message;
    while (platform::peekMessage(message)) {
        int32_t quitCode = 0;
        if (message.isQuit || !platform::retrieveAndDispatchMessage(quitCode)) {
            exitCode = message.isQuit ? message.exitCode : quitCode;
            return true;
        }
    }
    return false;
}

// The timed steps at raised priority, each checked; the final lines when
// every step has run. Returns the exit code.
int measure(ChaseRun& run, const LatencyOptions& options, bool cycles)
{
    calibrateChase(run);
    const int32_t steps = options.durationLimit > 0 ? options.durationLimit : 1;
    StepFigures total;
    for (int32_t step = 0; step < steps; ++step) {
        int exitCode = exitCompleted;
        if (stopRequested(exitCode)) {
            return exitCode;
        }
        const platform::Priority saved = platform::currentPriority();
        platform::raisePriority();
        const StepFigures figures = chaseStep(run, stepSeconds);
        platform::restorePriority(saved);
        if (!chasePositionAgrees(run)) {
            writeVerificationFailure(true);
        }
        writeStepLines(figures, cycles);
        total.loads += figures.loads;
        total.seconds += figures.seconds;
        total.tscTicks += figures.tscTicks;
    }
    writeFinalLines(total, cycles);
    return exitCompleted;
}

} // namespace

int latencyMain(char* commandLine)
{
    latencyRefusal = nullptr;
    static CommandWords words;
    if (const char* reason = readMarkedWords(commandLine, words)) {
        return refuse(reason);
    }
    const LatencyOptions options = readLatencyOptions(words);
    const uint64_t bytes = static_cast<uint64_t>(options.sizeKb) * 1024;
    if (const char* reason = chainSizeRefusal(bytes)) {
        return refuse(reason);
    }
    probeSystem();
    if (!openReport(options.reportPath)) {
        return exitRunFailed;
    }
    ChainBuffer buffer;
    if (!allocateChainBuffer(static_cast<size_t>(bytes), buffer)) {
        writeMemoryError();
        return exitRunFailed;
    }
    const uint32_t count = static_cast<uint32_t>(bytes / contract::cacheLineBytes);
    buildChainOfRun(buffer.lines, count);

    LatencyHeader header;
    header.sizeKb = options.sizeKb;
    header.lineCount = count;
    header.hugeKb = chainBufferHugeKb(buffer);
    header.cycles = tscInvariant();
    writeLatencyHeader(header);

    ChaseRun run = startChase(buffer.lines, count);
    const int exitCode = measure(run, options, header.cycles);
    closeReport();
    releaseChainBuffer(buffer);
    return exitCode;
}
