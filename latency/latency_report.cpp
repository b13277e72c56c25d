#include "latency/latency_report.h"

#include "common/contract_latency.h"
#include "common/contract_report.h"
#include "driver/report.h"
#include "shell/probe.h"

#include <cstdio>

namespace {

const char* pagesLabel(const LatencyHeader& header)
{
    const uint64_t bufferKb = static_cast<uint64_t>(header.sizeKb);
    if (header.hugeKb == 0) {
        return contract::pagesSmall;
    }
    return header.hugeKb >= bufferKb ? contract::pagesHuge : contract::pagesMixed;
}

double nanosecondsPerLoad(const StepFigures& figures)
{
    return figures.seconds * 1e9 / static_cast<double>(figures.loads);
}

double cyclesPerLoad(const StepFigures& figures)
{
    return static_cast<double>(figures.tscTicks) / static_cast<double>(figures.loads);
}

} // namespace

void writeLatencyHeader(const LatencyHeader& header)
{
    printLine("%s%s%s\n", contract::latencyTitleOpening, contract::buildArchitecture, contract::titleClosing);
    std::fputs(contract::latencyNoticeLine, report);
    std::fputs("\n\n", report);
    std::fputs(cpuProbe.systemSummary, report);
    printLine("%s\n", contract::paramsLine);
    printLine("%s=%d\n", contract::sizeKey, static_cast<int>(header.sizeKb));
    printLine("%s=%u\n", contract::linesKey, static_cast<unsigned>(header.lineCount));
    printLine("%s=%s\n", contract::pagesKey, pagesLabel(header));
    printLine("%s=%llu\n", contract::hugeKbKey, static_cast<unsigned long long>(header.hugeKb));
    printLine("%s=%s\n", contract::cyclesKey, header.cycles ? contract::cyclesTsc : contract::cyclesNone);
    std::fflush(report);
}

void writeStepLines(const StepFigures& step, bool cycles)
{
    printLine("%s=%.2f\n", contract::nanosecondsKey, nanosecondsPerLoad(step));
    if (cycles) {
        printLine("%s=%.2f\n", contract::cyclesPerLoadKey, cyclesPerLoad(step));
    }
    std::fflush(report);
}

void writeFinalLines(const StepFigures& total, bool cycles)
{
    if (cycles) {
        printLine("%s=%.2f\n", contract::averageCyclesKey, cyclesPerLoad(total));
    }
    printLine("%s=%.2f\n", contract::averageNanosecondsKey, nanosecondsPerLoad(total));
    std::fflush(report);
}
