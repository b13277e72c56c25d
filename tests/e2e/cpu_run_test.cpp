// CPU runs: instruction-set words, letter case, separators and durations.
#include "module_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

using module_host::ReportCheck;
using module_host::TestFamily;

namespace {

std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

struct CpuCase {
    const char* name;
    std::string line;
    const char* label;  // expected after "Mode="
    const char* report; // the report path as written on the command line
};

class CpuRun : public ::testing::TestWithParam<CpuCase> {};

// Every case lasts less than the 60 s after which a periodic line is due, so
// its one MF line is the final one.
TEST_P(CpuRun, WritesHeaderAndOneFinalMfLine)
{
    ScratchDir dir;
    const RunEnd end = runModule(GetParam().line, dir);
    ASSERT_TRUE(end.ended);
    EXPECT_EQ(end.exitCode, 0);
    const std::string report = reportNameAsStored(GetParam().report);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{report});
    const ReportCheck check = module_host::readAndCheckReport(dir.file(report), TestFamily::CpuOrCache);
    ASSERT_TRUE(check.ok) << check.error;
    expectHeaderOfThisBuild(check.report);
    EXPECT_EQ(check.report.modeLabel, GetParam().label);
    EXPECT_EQ(check.report.valuesOf("MF").size(), 1u);
    EXPECT_TRUE(check.report.valuesOf("ERR").empty());
    EXPECT_TRUE(check.report.hasFinalLine());
}

INSTANTIATE_TEST_SUITE_P(CpuRuns, CpuRun,
    ::testing::Values(
        CpuCase{"SseT1", marker + " CPU SSE T 1 F R.TXT", "SSE", "R.TXT"},
        CpuCase{"Sse2T1", marker + " CPU SSE2 T 1 F R.TXT", "SSE2", "R.TXT"},
        CpuCase{"LowerCase", lowerCase(marker + " cpu sse2 t 1 f r.txt"), "SSE2", "r.txt"},
        CpuCase{"CommasAsSeparators", lowerCase(marker + ",cpu,sse2,t,1,f,r.txt"), "SSE2", "r.txt"},
        CpuCase{"MixedCasePath", marker + " CPU SSE2 T 1 F Run.Txt", "SSE2", "Run.Txt"},
        CpuCase{"NoInstructionSetWord", marker + " CPU T 1 F R.TXT", "", "R.TXT"},
        CpuCase{"NoTestWord", marker + " SSE T 1 F R.TXT", "SSE", "R.TXT"},
        CpuCase{"NoDurationIsOneStep", marker + " CPU SSE F R.TXT", "SSE", "R.TXT"},
        CpuCase{"SseT3", marker + " CPU SSE T 3 F R.TXT", "SSE", "R.TXT"}),
    [](const ::testing::TestParamInfo<CpuCase>& info) { return std::string(info.param.name); });

} // namespace
