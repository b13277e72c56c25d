// A stop request between steps, as the module takes one: the run ends with
// the exit code the request carries and without its final line.
#include "latency_run.h"
#include "../e2e/module_run.h"

#include <gtest/gtest.h>

namespace {

#ifdef _WIN32
constexpr int latencyStoppedExitCode = module_host::stoppedExitCodeWindows;
#else
constexpr int latencyStoppedExitCode = 128 + 15;
#endif

// Whether the report at path holds a step line yet.
bool holdsAStepLine(const std::string& path)
{
    LatencyReport report;
    return readLatencyReport(path, report) && !report.nanoseconds.empty();
}

TEST(LatencyStop, EndsTheRunWithoutItsFinalLine)
{
    ScratchDir dir;
    module_host::ChildProcess process;
    ASSERT_TRUE(startLatency(process, marker + " K 64 T 60 F R.TXT", dir));
    for (int i = 0; i < 1200 && !holdsAStepLine(dir.file("R.TXT")); ++i) {
        pauseSeconds(0.1);
    }
    ASSERT_TRUE(holdsAStepLine(dir.file("R.TXT")));
    // Windows: the queue exists once the first step has looked at it.
    int exitCode = 0;
    bool ended = false;
    for (int ask = 0; ask < 10 && !ended; ++ask) {
        ASSERT_TRUE(process.requestStop());
        ended = process.wait(3.0, exitCode);
    }
    ASSERT_TRUE(ended);
    EXPECT_EQ(exitCode, latencyStoppedExitCode);
    LatencyReport report;
    ASSERT_TRUE(readLatencyReport(dir.file("R.TXT"), report));
    EXPECT_LT(report.nanoseconds.size(), 60u);
    EXPECT_TRUE(report.averageNanoseconds.empty()) << "a final line after a stop";
}

} // namespace
