// Command lines the module refuses, and report paths it cannot use.
#include "module_run.h"

#include <gtest/gtest.h>

#include <fstream>

using tarne_host::TestFamily;

namespace {

struct Refusal {
    const char* name;
    std::string line;
};

// The marker with its last character changed: same length, different word.
std::string wrongMarker()
{
    std::string word = marker;
    word.back() = word.back() == 'X' ? 'Y' : 'X';
    return word;
}

class Refused : public ::testing::TestWithParam<Refusal> {};

TEST_P(Refused, ExitsWithZeroAndCreatesNoFile)
{
    ScratchDir dir;
    const RunEnd end = runModule(GetParam().line, dir);
    ASSERT_TRUE(end.ended);
    EXPECT_EQ(end.exitCode, 0);
    EXPECT_EQ(dir.entries(), std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P(Refusals, Refused,
    ::testing::Values(
        Refusal{"WrongMarker", wrongMarker() + " CPU SSE T 1 F R.TXT"},
        Refusal{"MarkerWithExtraCharacters", marker + "X CPU SSE T 1 F R.TXT"},
        Refusal{"MarkerNotFirst", "CPU " + marker + " SSE T 1 F R.TXT"},
        Refusal{"EmptyLine", ""},
        Refusal{"OnlySeparators", ", ,,"}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST(ReportPath, InMissingDirectoryGivesExitOneAndNoFile)
{
    ScratchDir dir;
    const RunEnd end = runModule(marker + " CPU SSE T 1 F MISSING/R.TXT", dir);
    ASSERT_TRUE(end.ended);
    EXPECT_EQ(end.exitCode, 1);
    EXPECT_EQ(dir.entries(), std::vector<std::string>());
}

TEST(ReportPath, SameNameTwiceKeepsOnlyTheSecondReport)
{
    ScratchDir dir;
    // A RAM report is longer than a CPU report: had the second run not
    // truncated the file, RAM lines would follow the CPU report.
    const RunEnd first = runModule(marker + " RAM SSE K 4 T 1 F R.TXT", dir);
    ASSERT_TRUE(first.ended);
    ASSERT_EQ(first.exitCode, 0);
    ASSERT_TRUE(tarne_host::readAndCheckReport(dir.file("R.TXT"), TestFamily::Ram).ok);

    const RunEnd second = runModule(marker + " CPU SSE T 1 F R.TXT", dir);
    ASSERT_TRUE(second.ended);
    EXPECT_EQ(second.exitCode, 0);
    const tarne_host::ReportCheck check = tarne_host::readAndCheckReport(dir.file("R.TXT"), TestFamily::CpuOrCache);
    ASSERT_TRUE(check.ok) << check.error;
    EXPECT_EQ(check.report.valuesOf("MF").size(), 1u);
}

} // namespace
