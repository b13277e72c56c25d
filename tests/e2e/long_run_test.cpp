// The one run longer than a minute (about 63 s): a periodic line once 60 s
// have passed, then the final line. Its own test entry, outside the quick
// suite.
//
// T 62, not 61: the periodic line comes from the first step that ends after
// 60 s, and the final one from the first that ends at or after the limit.
// With a limit of 61, a step that began just before 60 s and overran its
// second could end at 61 s and rightly write only the final line (seen once
// on a machine whose both cores were busy); with 62, only a step that
// overruns by a whole second could skip the periodic line.
#include "module_run.h"

#include <gtest/gtest.h>

using module_host::ReportCheck;
using module_host::TestFamily;

namespace {

TEST(LongRun, SixtyTwoSecondsGiveOnePeriodicAndOneFinalLine)
{
    ScratchDir dir;
    const RunEnd end = runModule(marker + " CPU SSE T 62 F R.TXT", dir, {}, 62.0 + moduleTimeoutSeconds);
    ASSERT_TRUE(end.ended);
    EXPECT_EQ(end.exitCode, 0);
    const ReportCheck check = module_host::readAndCheckReport(dir.file("R.TXT"), TestFamily::CpuOrCache);
    ASSERT_TRUE(check.ok) << check.error;
    EXPECT_EQ(check.report.valuesOf("MF").size(), 2u);
    EXPECT_TRUE(check.report.hasFinalLine());
}

} // namespace
