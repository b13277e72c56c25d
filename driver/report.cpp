#include "driver/report.h"

#include "common/bench_mode.h"
#include "shell/probe.h"
#include "shell/run_config.h"

#include <cmath>
#include <cstdarg>

FILE* report = nullptr;

namespace {

#if defined(__x86_64__)
const char titleFormat[] = "VANTORIX TARNE_MARK1 %s (x86-64)\n";
#else
const char titleFormat[] = "VANTORIX TARNE_MARK1 %s (x86-32)\n";
#endif
const char versionText[] = "v7.3";
const char noticeLine[] = "Floating-point and memory benchmark: MF in MFLOP/s; MB in megabytes; RW, RO and AV in MB/s.\n";

const char* modeLabel()
{
    // SSE2 first: the SSE2 word sets the SSE flag as well.
    if (runConfig.selectedSse2) {
        return "SSE2\n";
    }
    if (runConfig.selectedSse) {
        return "SSE\n";
    }
    if (runConfig.selected3dnow) {
        return "3DNow\n";
    }
    return "\n";
}

// Formats one line and hands it to the stream whole. MinGW's formatted
// output goes character by character through fputc, which Wine's C runtime
// flushes at every newline; the report must reach the file at its flush
// points only.
[[gnu::format(gnu_printf, 1, 2)]] void printLine(const char* format, ...)
{
    char line[128];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    std::fputs(line, report);
}

} // namespace

int openReport(const char* path)
{
    report = std::fopen(path, "wt");
    return report != nullptr ? 1 : 0;
}

void writeReportHeader()
{
    printLine(titleFormat, versionText);
    std::fputs(noticeLine, report);
    std::fputs("\n", report);
    std::fputs(cpuProbe.systemSummary, report);
    std::fputs("[Params]\n", report);
    std::fputs("Mode=", report);
    std::fputs(modeLabel(), report);
    std::fflush(report);
}

void writeMemoryError()
{
    std::fputs("MEM ERR=1\n", report);
    closeReport();
}

void writeVerificationFailure(bool flush)
{
    std::fputs("ERR=1\n", report);
    if (flush) {
        std::fflush(report);
    }
}

void writeMegabytes(double megabytes)
{
    printLine("MB=%.2f\n", megabytes);
}

void writeReadWrite(int32_t megabytesPerSecond)
{
    printLine("RW=%d\n", static_cast<int>(megabytesPerSecond));
}

void writeReadOnly(int32_t megabytesPerSecond)
{
    printLine("RO=%d\n", static_cast<int>(megabytesPerSecond));
}

void writeResult(int32_t modeNumber, int32_t value)
{
    printLine(isRamMode(modeNumber) ? "AV=%d\n" : "MF=%d\n", static_cast<int>(value));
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
