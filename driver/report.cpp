#include "driver/report.h"

#include "common/bench_mode.h"
#include "shell/probe.h"
#include "shell/run_config.h"

#include <cmath>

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

} // namespace

int openReport(const char* path)
{
    report = std::fopen(path, "wt");
    return report != nullptr ? 1 : 0;
}

void writeReportHeader()
{
    std::fprintf(report, titleFormat, versionText);
    std::fprintf(report, "%s\n", noticeLine);
    std::fputs(cpuProbe.systemSummary, report);
    std::fprintf(report, "[Params]\n");
    std::fprintf(report, "Mode=");
    std::fputs(modeLabel(), report);
    std::fflush(report);
}

void writeMemoryError()
{
    std::fprintf(report, "MEM ERR=1\n");
    closeReport();
}

void writeVerificationFailure(bool flush)
{
    std::fprintf(report, "ERR=1\n");
    if (flush) {
        std::fflush(report);
    }
}

void writeMegabytes(double megabytes)
{
    std::fprintf(report, "MB=%.2f\n", megabytes);
}

void writeReadWrite(int32_t megabytesPerSecond)
{
    std::fprintf(report, "RW=%d\n", static_cast<int>(megabytesPerSecond));
}

void writeReadOnly(int32_t megabytesPerSecond)
{
    std::fprintf(report, "RO=%d\n", static_cast<int>(megabytesPerSecond));
}

void writeResult(int32_t modeNumber, int32_t value)
{
    std::fprintf(report, isRamMode(modeNumber) ? "AV=%d\n" : "MF=%d\n", static_cast<int>(value));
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
