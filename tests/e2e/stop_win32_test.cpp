// Stopping a Windows module from outside: WM_QUIT posted to its hidden window
// or to its thread ends it with the message's wParam as exit code; the
// Escape key ends its run normally.
#include "host/module_window_win32.h"
#include "module_run.h"

#include <gtest/gtest.h>

#include <iostream>

using module_host::ReportCheck;
using module_host::TestFamily;

namespace {

TEST(Win32Stop, WindowMessagesNullIsIgnoredQuitEndsWithItsWparam)
{
    ScratchDir dir;
    module_host::ChildProcess process;
    ASSERT_TRUE(startModule(process, marker + " RAM SSE K 64 T 30 F R.TXT", dir));
    const HWND window = module_host::waitForModuleWindow(process.processId(), moduleTimeoutSeconds);
    ASSERT_NE(window, nullptr);
    // WM_NULL goes to the default window procedure; its wParam must not
    // become an exit code.
    ASSERT_TRUE(module_host::postToModuleWindow(window, WM_NULL, 7));
    ASSERT_TRUE(waitForHeader(dir.file("R.TXT"), moduleTimeoutSeconds));
    pauseSeconds(3.0);
    int exitCode = 0;
    ASSERT_FALSE(process.wait(0.0, exitCode)) << "the module ended after WM_NULL with exit code " << exitCode;

    ASSERT_TRUE(module_host::postToModuleWindow(window, WM_QUIT, 42));
    ASSERT_TRUE(process.wait(moduleTimeoutSeconds, exitCode));
    EXPECT_EQ(exitCode, 42);
    // Measured past WM_NULL: the first step's lines are there, the final
    // line is not.
    const ReportCheck check = module_host::readAndCheckReport(dir.file("R.TXT"), TestFamily::Ram);
    ASSERT_TRUE(check.ok) << check.error;
    EXPECT_EQ(check.report.valuesOf("MB").size(), 2u);
    EXPECT_FALSE(check.report.hasFinalLine());
}

// Posted as soon as the window exists: start-up is then usually still
// probing, and the module ends before preparing, without a report. Should it
// have reached preparation, the report holds its header and no result.
TEST(Win32Stop, ThreadQuitRightAfterStartEndsWithItsWparam)
{
    ScratchDir dir;
    module_host::ChildProcess process;
    ASSERT_TRUE(startModule(process, marker + " CPU SSE T 30 F R.TXT", dir));
    const HWND window = module_host::waitForModuleWindow(process.processId(), moduleTimeoutSeconds);
    ASSERT_NE(window, nullptr);
    // The window belongs to the module's main thread, the one that reads the queue.
    ASSERT_TRUE(module_host::postQuitToModuleThread(GetWindowThreadProcessId(window, nullptr), 9));
    int exitCode = 0;
    ASSERT_TRUE(process.wait(moduleTimeoutSeconds, exitCode));
    EXPECT_EQ(exitCode, 9);

    const bool beforePreparation = dir.entries().empty();
    const char* seen = beforePreparation ? "before the first idle turn" : "after preparation";
    ::testing::Test::RecordProperty("thread_quit_seen", seen);
    std::cout << "WM_QUIT to the thread was seen " << seen << std::endl;
    if (!beforePreparation) {
        const ReportCheck check = module_host::readAndCheckReport(dir.file("R.TXT"), TestFamily::CpuOrCache);
        ASSERT_TRUE(check.ok) << check.error;
        EXPECT_TRUE(check.report.results.empty());
    }
}

// Without Escape the run would last 1000 s, far beyond the wait below.
TEST(Win32Stop, EscapeDuringMeasureEndsTheRunWithItsFinalLine)
{
    ScratchDir dir;
    module_host::ChildProcess process;
    ASSERT_TRUE(startModule(process, marker + " CPU SSE2 T 1000 F R.TXT", dir));
    ASSERT_TRUE(waitForHeader(dir.file("R.TXT"), moduleTimeoutSeconds));
    pauseSeconds(3.0); // calibration, then measuring
    // Held down over a step end, so that the step sees the changed state.
    ASSERT_TRUE(module_host::pressEscape(true));
    pauseSeconds(2.5);
    ASSERT_TRUE(module_host::pressEscape(false));
    int exitCode = -1;
    ASSERT_TRUE(process.wait(moduleTimeoutSeconds, exitCode)) << "Escape did not end the run";
    EXPECT_EQ(exitCode, 0);
    const ReportCheck check = module_host::readAndCheckReport(dir.file("R.TXT"), TestFamily::CpuOrCache);
    ASSERT_TRUE(check.ok) << check.error;
    EXPECT_EQ(check.report.valuesOf("MF").size(), 1u);
    EXPECT_TRUE(check.report.hasFinalLine());
}

} // namespace
