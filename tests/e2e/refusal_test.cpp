// Command lines the module refuses, and report paths it cannot use.
#include "module_run.h"

#include <gtest/gtest.h>

#include <filesystem>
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

// Each run is a one-second CPU run whose report must stand complete at the
// named place, under the name as this build stores it.
void expectCompleteCpuReport(const std::string& path)
{
    const tarne_host::ReportCheck check = tarne_host::readAndCheckReport(path, TestFamily::CpuOrCache);
    ASSERT_TRUE(check.ok) << check.error;
    EXPECT_EQ(check.report.valuesOf("MF").size(), 1u);
    EXPECT_TRUE(check.report.hasFinalLine());
}

TEST(ReportPath, RelativeInLowerCaseFolder)
{
    ScratchDir dir;
    const std::string folder = reportNameAsStored("results");
    std::filesystem::create_directory(dir.file(folder));
    const RunEnd end = runModule(marker + " CPU SSE T 1 F results/run.txt", dir);
    ASSERT_TRUE(end.ended);
    EXPECT_EQ(end.exitCode, 0);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{folder});
    expectCompleteCpuReport(dir.file(folder + "/" + reportNameAsStored("run.txt")));
}

TEST(ReportPath, AbsoluteWithLowerCaseLetters)
{
    ScratchDir dir; // its path holds lower-case letters too
    std::filesystem::create_directory(dir.file("sub"));
    const std::string path = dir.path() + "/sub/run.txt";
    const RunEnd end = runModule(marker + " CPU SSE T 1 F " + path, dir);
    ASSERT_TRUE(end.ended);
    EXPECT_EQ(end.exitCode, 0);
    expectCompleteCpuReport(path);
}

TEST(ReportPath, WhiteSpaceValueKeepsTheEarlierPath)
{
    ScratchDir dir;
    const RunEnd end = runModuleWithArguments({marker, "CPU", "SSE", "T", "1", "F", "R.TXT", "F", "\t"}, dir);
    ASSERT_TRUE(end.ended);
    EXPECT_EQ(end.exitCode, 0);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"R.TXT"});
    expectCompleteCpuReport(dir.file("R.TXT"));
}

TEST(ReportPath, WhiteSpaceValueKeepsTheDefaultPath)
{
    ScratchDir dir;
    const RunEnd end = runModuleWithArguments({marker, "CPU", "SSE", "T", "1", "F", " \t"}, dir);
    ASSERT_TRUE(end.ended);
    EXPECT_EQ(end.exitCode, 0);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"tarne_mark"});
    expectCompleteCpuReport(dir.file("tarne_mark"));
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
