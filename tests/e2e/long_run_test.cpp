// The one run longer than a minute (about 62 s): a periodic line once 60 s
// have passed, then the final line. Its own test entry, outside the quick
// suite.
#include "module_run.h"

#include <gtest/gtest.h>

using tarne_host::ReportCheck;
using tarne_host::TestFamily;

namespace {

TEST(LongRun, SixtyOneSecondsGiveOnePeriodicAndOneFinalLine)
{
    ScratchDir dir;
    const RunEnd end = runModule(marker + " CPU SSE T 61 F R.TXT", dir, {}, 61.0 + moduleTimeoutSeconds);
    ASSERT_TRUE(end.ended);
    EXPECT_EQ(end.exitCode, 0);
    const ReportCheck check = tarne_host::readAndCheckReport(dir.file("R.TXT"), TestFamily::CpuOrCache);
    ASSERT_TRUE(check.ok) << check.error;
    EXPECT_EQ(check.report.valuesOf("MF").size(), 2u);
    EXPECT_TRUE(check.report.hasFinalLine());
}

} // namespace
