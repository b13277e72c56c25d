// Stopping a module from outside through the host library's stop request:
// SIGTERM on POSIX (exit code 128 + 15), WM_QUIT to its main thread on
// Windows (exit code the wParam). The run ends without its final line.
#include "module_run.h"

#include <gtest/gtest.h>

using module_host::ReportCheck;
using module_host::TestFamily;

namespace {

#ifdef _WIN32
constexpr int stoppedExitCode = module_host::stoppedExitCodeWindows;
#else
constexpr int stoppedExitCode = 128 + 15;
#endif

TEST(Stop, RequestStopDuringMeasureEndsTheRunWithoutFinalLine)
{
    ScratchDir dir;
    module_host::ChildProcess process;
    ASSERT_TRUE(startModule(process, marker + " RAM SSE K 64 T 30 F R.TXT", dir));
    // The header appears when preparation ends; a RAM run starts measuring at
    // once, and its first step of about a second writes MB, RW, MB and RO.
    ASSERT_TRUE(waitForHeader(dir.file("R.TXT"), moduleTimeoutSeconds));
    pauseSeconds(3.0);
    ASSERT_TRUE(process.requestStop());
    int exitCode = 0;
    ASSERT_TRUE(process.wait(moduleTimeoutSeconds, exitCode));
    EXPECT_EQ(exitCode, stoppedExitCode);

    // The lines written so far reach the file at exit; no AV line.
    const ReportCheck check = module_host::readAndCheckReport(dir.file("R.TXT"), TestFamily::Ram);
    ASSERT_TRUE(check.ok) << check.error;
    EXPECT_EQ(check.report.valuesOf("MB").size(), 2u);
    EXPECT_FALSE(check.report.hasFinalLine());
}

} // namespace
