#include "driver/report.h"

#include "common/bench_mode.h"
#include "common/contract_report.h"
#include "shell/probe.h"
#include "shell/run_config.h"

#include <cmath>
#include <cstdarg>

FILE* report = nullptr;

namespace {

const char* modeLabel()
{
    // SSE2 first: the SSE2 word sets the SSE flag as well.
    if (runConfig.selectedSse2) {
        return contract::sse2Label;
    }
    if (runConfig.selectedSse) {
        return contract::sseLabel;
    }
    if (runConfig.selected3dnow) {
        return contract::amd3dnowLabel;
    }
    return contract::noSetLabel;
}

} // namespace

// Formats one line and hands it to the stream whole. MinGW's formatted
// output goes character by character through fputc, which Wine's C runtime
// flushes at every newline; the report must reach the file at its flush
// points only.
void printLine(const char* format, ...)
{
    char line[128];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    std::fputs(line, report);
}

int openReport(const char* path)
{
    report = std::fopen(path, "wt");
    return report != nullptr ? 1 : 0;
}

void writeReportHeader()
{
    printLine("%s%s%s\n", contract::titleOpening, contract::buildArchitecture, contract::titleClosing);
    std::fputs(contract::noticeLine, report);
    std::fputs("\n\n", report);
    std::fputs(cpuProbe.systemSummary, report);
    printLine("%s\n", contract::paramsLine);
    printLine("%s=%s\n", contract::modeKey, modeLabel());
    std::fflush(report);
}

void writeMemoryError()
{
    printLine("%s\n", contract::memoryErrorLine);
    closeReport();
}

void writeVerificationFailure(bool flush)
{
    printLine("%s=%s\n", contract::failureKey, contract::failureValue);
    if (flush) {
        std::fflush(report);
    }
}

void writeMegabytes(double megabytes)
{
    printLine("%s=%.2f\n", contract::megabytesKey, megabytes);
}

void writeReadWrite(int32_t megabytesPerSecond)
{
    printLine("%s=%d\n", contract::readWriteKey, static_cast<int>(megabytesPerSecond));
}

void writeReadOnly(int32_t megabytesPerSecond)
{
    printLine("%s=%d\n", contract::readOnlyKey, static_cast<int>(megabytesPerSecond));
}

void writeResult(int32_t modeNumber, int32_t value)
{
    printLine("%s=%d\n", isRamMode(modeNumber) ? contract::averageKey : contract::mflopsKey, static_cast<int>(value));
    std::fflush(report);
}

void closeReport()
{
    if (report != nullptr) {
        std::fflush(report);
        std::fclose(report);
        report = nullptr;
    }
}

int32_t truncatedQuotient(double dividend, double divisor)
{
    const double quotient = dividend / divisor;
    if (!(quotient > -2147483649.0 && quotient < 2147483648.0)) {
        return std::isnan(quotient) ? 0 : (quotient > 0 ? INT32_MAX : INT32_MIN);
    }
    return static_cast<int32_t>(quotient);
}
