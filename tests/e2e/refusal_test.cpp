// Command lines the module refuses, and the places its report lands.
#include "module_run.h"

#include <gtest/gtest.h>

#include <filesystem>

using module_host::TestFamily;

namespace {

struct Refusal {
    const char* name;
    std::string line;
    int exitCode;
};

// The marker with its last character changed: same length, different word.
std::string wrongMarker()
{
    std::string word = marker;
    word.back() = word.back() == 'X' ? 'Y' : 'X';
    return word;
}

class Refused : public ::testing::TestWithParam<Refusal> {};

TEST_P(Refused, ExitsWithItsCodeAndCreatesNoFile)
{
    ScratchDir dir;
    const RunEnd end = runModule(GetParam().line, dir);
    ASSERT_TRUE(end.ended);
    EXPECT_EQ(end.exitCode, GetParam().exitCode);
    EXPECT_EQ(dir.entries(), std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P(Refusals, Refused,
    ::testing::Values(
        Refusal{"WrongMarker", wrongMarker() + " CPU SSE T 1 F R.TXT", 0},
        Refusal{"MarkerWithExtraCharacters", marker + "X CPU SSE T 1 F R.TXT", 0},
        Refusal{"MarkerNotFirst", "CPU " + marker + " SSE T 1 F R.TXT", 0},
        Refusal{"EmptyLine", "", 0},
        Refusal{"OnlySeparators", ", ,,", 0},
        Refusal{"ReportInMissingDirectory", marker + " CPU SSE T 1 F MISSING/R.TXT", 1}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

// A one-second CPU run whose report must stand complete at the place its
// command line names, under the name as this build stores it. In the words
// and the report's place, {dir} stands for the scratch directory.
struct ReportPlace {
    const char* name;
    std::string folder; // made in the scratch directory before the run; "" for none
    std::vector<std::string> words; // after the marker, one argument each
    std::vector<std::string> entries; // what the scratch directory holds afterwards
    std::string report;
};

const std::string resultsFolder = reportNameAsStored("results");

const ReportPlace reportPlaces[] = {
    {"RelativeInLowerCaseFolder", resultsFolder, {"CPU", "SSE", "T", "1", "F", "results/run.txt"}, {resultsFolder},
     "{dir}/" + resultsFolder + "/" + reportNameAsStored("run.txt")},
    // The scratch directory's path holds lower-case letters too.
    {"AbsoluteWithLowerCaseLetters", "sub", {"CPU", "SSE", "T", "1", "F", "{dir}/sub/run.txt"}, {"sub"},
     "{dir}/sub/run.txt"},
    {"WhiteSpaceValueKeepsTheEarlierPath", "", {"CPU", "SSE", "T", "1", "F", "R.TXT", "F", "\t"}, {"R.TXT"},
     "{dir}/R.TXT"},
    {"WhiteSpaceValueKeepsTheDefaultPath", "", {"CPU", "SSE", "T", "1", "F", " \t"}, {"tarne_mark"},
     "{dir}/tarne_mark"},
};

std::string inDir(std::string text, const ScratchDir& dir)
{
    const size_t at = text.find("{dir}");
    return at == std::string::npos ? text : text.replace(at, 5, dir.path());
}

class ReportLands : public ::testing::TestWithParam<ReportPlace> {};

TEST_P(ReportLands, CompleteWhereTheLineNamesIt)
{
    const ReportPlace& place = GetParam();
    ScratchDir dir;
    if (!place.folder.empty()) {
        std::filesystem::create_directory(dir.file(place.folder));
    }
    std::vector<std::string> arguments = {marker};
    for (const std::string& word : place.words) {
        arguments.push_back(inDir(word, dir));
    }
    const RunEnd end = runModuleWithArguments(arguments, dir);
    ASSERT_TRUE(end.ended);
    EXPECT_EQ(end.exitCode, 0);
    EXPECT_EQ(dir.entries(), place.entries);

    const module_host::ReportCheck check = module_host::readAndCheckReport(inDir(place.report, dir), TestFamily::CpuOrCache);
    ASSERT_TRUE(check.ok) << check.error;
    EXPECT_EQ(check.report.valuesOf("MF").size(), 1u);
    EXPECT_TRUE(check.report.hasFinalLine());
}

INSTANTIATE_TEST_SUITE_P(ReportPaths, ReportLands, ::testing::ValuesIn(reportPlaces),
                         [](const ::testing::TestParamInfo<ReportPlace>& info) { return std::string(info.param.name); });

TEST(ReportPath, SameNameTwiceKeepsOnlyTheSecondReport)
{
    ScratchDir dir;
    // A RAM report is longer than a CPU report: had the second run not
    // truncated the file, RAM lines would follow the CPU report.
    const RunEnd first = runModule(marker + " RAM SSE K 4 T 1 F R.TXT", dir);
    ASSERT_TRUE(first.ended);
    ASSERT_EQ(first.exitCode, 0);
    ASSERT_TRUE(module_host::readAndCheckReport(dir.file("R.TXT"), TestFamily::Ram).ok);

    const RunEnd second = runModule(marker + " CPU SSE T 1 F R.TXT", dir);
    ASSERT_TRUE(second.ended);
    EXPECT_EQ(second.exitCode, 0);
    const module_host::ReportCheck check = module_host::readAndCheckReport(dir.file("R.TXT"), TestFamily::CpuOrCache);
    ASSERT_TRUE(check.ok) << check.error;
    EXPECT_EQ(check.report.valuesOf("MF").size(), 1u);
}

} // namespace
