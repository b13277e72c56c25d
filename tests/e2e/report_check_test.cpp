// The host's report check on written-out reports: it accepts the grammar and
// names the first line that breaks it.
#include "host/report_check.h"

#include <gtest/gtest.h>

using module_host::ReportCheck;
using module_host::ReportLines;
using module_host::TestFamily;

namespace {

std::vector<std::string> header(const char* label)
{
    return {"VANTORIX TARNE_MARK1 v7.3 (x86-32)",
            "Benchmark notice",
            "",
            "CPU : Some Processor   (0x000006A0)",
            "OS : 5.1.2600",
            "MEMORY : 1048048 (free 524000)",
            "",
            "[Params]",
            std::string("Mode=") + label};
}

ReportCheck check(std::vector<std::string> lines, const std::vector<std::string>& results, TestFamily family)
{
    lines.insert(lines.end(), results.begin(), results.end());
    ReportLines report;
    report.lines = lines;
    return module_host::checkReport(report, family);
}

TEST(ReportCheck, AcceptsARamReportAndReadsItsFields)
{
    const ReportCheck result = check(header("SSE"), {"MB=33.55", "RW=684", "ERR=1", "MB=16.78", "RO=994", "AV=920"}, TestFamily::Ram);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.report.architecture, "x86-32");
    EXPECT_EQ(result.report.processorName, "Some Processor  ");
    EXPECT_EQ(result.report.signature, "000006A0");
    EXPECT_EQ(result.report.modeLabel, "SSE");
    EXPECT_EQ(result.report.valuesOf("MB"), (std::vector<std::string>{"33.55", "16.78"}));
    EXPECT_EQ(result.report.results[2].lineNumber, 12);
    EXPECT_TRUE(result.report.hasFinalLine());
}

TEST(ReportCheck, AcceptsTheMemoryFailureLine)
{
    ReportLines report;
    report.lines = {"MEM ERR=1"};
    const ReportCheck result = module_host::checkReport(report, TestFamily::Ram);
    ASSERT_TRUE(result.ok);
    EXPECT_TRUE(result.report.memoryFailure);
}

TEST(ReportCheck, AcceptsAStoppedCpuReportWithoutFinalLine)
{
    const ReportCheck result = check(header(""), {"ERR=1"}, TestFamily::CpuOrCache);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.report.modeLabel, "");
    EXPECT_FALSE(result.report.hasFinalLine());
}

struct Broken {
    const char* name;
    int lineToReplace; // 1-based; 0: replace nothing
    std::string replacement;
    std::vector<std::string> results;
    TestFamily family;
    const char* error;
};

class RejectsReport : public ::testing::TestWithParam<Broken> {};

TEST_P(RejectsReport, NamingTheLine)
{
    const Broken& broken = GetParam();
    std::vector<std::string> lines = header("SSE2");
    if (broken.lineToReplace > 0) {
        lines[broken.lineToReplace - 1] = broken.replacement;
    }
    const ReportCheck result = check(lines, broken.results, broken.family);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error.substr(0, result.error.find(':')), broken.error) << result.error;
}

INSTANTIATE_TEST_SUITE_P(BrokenReports, RejectsReport,
    ::testing::Values(
        Broken{"OtherVersion", 1, "VANTORIX TARNE_MARK1 v7.4 (x86-32)", {"MF=1"}, TestFamily::CpuOrCache, "line 1"},
        Broken{"OtherCharacterForTheVersionDot", 1, "VANTORIX TARNE_MARK1 v7x3 (x86-32)", {"MF=1"}, TestFamily::CpuOrCache, "line 1"},
        Broken{"PercentInNotice", 2, "100% notice", {"MF=1"}, TestFamily::CpuOrCache, "line 2"},
        Broken{"CarriageReturnInNotice", 2, "notice\rmore", {"MF=1"}, TestFamily::CpuOrCache, "line 2"},
        Broken{"NoticeOfAMillionCharacters", 2, std::string(1000000, 'x'), {"MF=1"}, TestFamily::CpuOrCache, "line 2"},
        Broken{"ProcessorNameOfAMillionCharacters", 4, "CPU : " + std::string(1000000, 'x') + " (0x000006A0)", {"MF=1"}, TestFamily::CpuOrCache, "line 4"},
        Broken{"MfOfAMillionDigits", 0, "", {"MF=" + std::string(1000000, '9')}, TestFamily::CpuOrCache, "line 10"},
        Broken{"NoEmptyLine", 3, "x", {"MF=1"}, TestFamily::CpuOrCache, "line 3"},
        Broken{"LowerCaseSignature", 4, "CPU : P (0x000006a0)", {"MF=1"}, TestFamily::CpuOrCache, "line 4"},
        Broken{"UnknownLabel", 9, "Mode=AVX", {"MF=1"}, TestFamily::CpuOrCache, "line 9"},
        Broken{"FractionalMf", 0, "", {"MF=1.5"}, TestFamily::CpuOrCache, "line 10"},
        Broken{"AvInCpuReport", 0, "", {"MF=1", "AV=2"}, TestFamily::CpuOrCache, "line 11"},
        Broken{"MbWithOneDecimal", 0, "", {"MB=33.5", "RW=1", "MB=1.00", "RO=1", "AV=1"}, TestFamily::Ram, "line 10"},
        Broken{"ErrBetweenMbAndRw", 0, "", {"MB=0.01", "ERR=1", "RW=1", "MB=0.00", "RO=1"}, TestFamily::Ram, "line 11"},
        Broken{"RamWithoutRo", 0, "", {"MB=0.01", "RW=1", "MB=0.00"}, TestFamily::Ram, "line 13"},
        Broken{"RamEndsAfterHeader", 0, "", {}, TestFamily::Ram, "line 10"}),
    [](const ::testing::TestParamInfo<Broken>& info) { return std::string(info.param.name); });

TEST(ReportCheck, AcceptsLinesOf1024Characters)
{
    std::vector<std::string> lines = header("SSE");
    lines[1] = std::string(1024, 'n');
    lines[3] = "CPU : " + std::string(1024 - 19, 'p') + " (0x000006A0)";
    const ReportCheck result = check(lines, {"MF=" + std::string(1021, '7')}, TestFamily::CpuOrCache);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.report.notice.size(), 1024u);
    EXPECT_EQ(result.report.processorName.size(), 1024u - 19);
}

TEST(ReportCheck, RejectsATruncatedHeader)
{
    ReportLines report;
    report.lines = {"VANTORIX TARNE_MARK1 v7.3 (x86-64)", "notice"};
    const ReportCheck result = module_host::checkReport(report, TestFamily::CpuOrCache);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "line 3: file ends before the empty line after the notice");
}

} // namespace
