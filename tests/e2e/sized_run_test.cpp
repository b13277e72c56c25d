// CACHE and RAM runs over working sets of chosen sizes.
#include "module_run.h"

#include <gtest/gtest.h>

#include <iostream>

using module_host::Report;
using module_host::ReportCheck;
using module_host::TestFamily;

namespace {

using Megabytes = std::vector<std::string>;

// The two MB lines of a RAM run: its first call writes and reads the buffer
// once, its second only reads it, so they are 2 and 1 times the buffer size
// in units of 10^6 bytes.
void expectRamLines(const Report& report, const Megabytes& megabytes)
{
    EXPECT_EQ(report.valuesOf("MB"), megabytes);
    EXPECT_EQ(report.valuesOf("RW").size(), 1u);
    EXPECT_EQ(report.valuesOf("RO").size(), 1u);
    EXPECT_EQ(report.valuesOf("AV").size(), 1u);
}

struct SizedCase {
    const char* name;
    std::string line;
    TestFamily family;
    const char* label;
    Megabytes megabytes; // RAM runs only
};

class SizedRun : public ::testing::TestWithParam<SizedCase> {};

TEST_P(SizedRun, WritesTheResultLinesOfItsTest)
{
    const SizedCase& run = GetParam();
    ScratchDir dir;
    const RunEnd end = runModule(run.line, dir);
    ASSERT_TRUE(end.ended);
    EXPECT_EQ(end.exitCode, 0);
    const ReportCheck check = module_host::readAndCheckReport(dir.file("R.TXT"), run.family);
    ASSERT_TRUE(check.ok) << check.error;
    expectHeaderOfThisBuild(check.report);
    EXPECT_EQ(check.report.modeLabel, run.label);
    EXPECT_TRUE(check.report.valuesOf("ERR").empty());
    EXPECT_TRUE(check.report.hasFinalLine());
    if (run.family == TestFamily::Ram) {
        expectRamLines(check.report, run.megabytes);
    } else {
        EXPECT_EQ(check.report.valuesOf("MF").size(), 1u);
    }
}

SizedCase cache(const char* name, const std::string& words, const char* label)
{
    return SizedCase{name, marker + " " + words + " T 1 F R.TXT", TestFamily::CpuOrCache, label, {}};
}

SizedCase ram(const char* name, const std::string& words, const char* label, const Megabytes& megabytes)
{
    return SizedCase{name, marker + " " + words + " T 1 F R.TXT", TestFamily::Ram, label, megabytes};
}

INSTANTIATE_TEST_SUITE_P(SizedRuns, SizedRun,
    ::testing::Values(
        cache("CacheSseK4", "CACHE SSE K 4", "SSE"),
        cache("CacheSse2K4", "CACHE SSE2 K 4", "SSE2"),
        cache("CacheSseK64", "CACHE SSE K 64", "SSE"),
        cache("CacheSse2K64", "CACHE SSE2 K 64", "SSE2"),
        cache("CacheSseK4096", "CACHE SSE K 4096", "SSE"),
        cache("CacheSse2K4096", "CACHE SSE2 K 4096", "SSE2"),
        ram("RamSseK4", "RAM SSE K 4", "SSE", {"0.01", "0.00"}),
        ram("RamSse2K4", "RAM SSE2 K 4", "SSE2", {"0.01", "0.00"}),
        ram("RamSseK16384", "RAM SSE K 16384", "SSE", {"33.55", "16.78"}),
        ram("RamSse2K16384", "RAM SSE2 K 16384", "SSE2", {"33.55", "16.78"})),
    [](const ::testing::TestParamInfo<SizedCase>& info) { return std::string(info.param.name); });

// A report path that begins with RAM selects the RAM test, at its default
// size of 4096 KB.
TEST(RamRun, ReportNamedRamlogSelectsTheRamTest)
{
    ScratchDir dir;
    const RunEnd end = runModule(marker + " SSE T 1 F RAMLOG.TXT", dir);
    ASSERT_TRUE(end.ended);
    EXPECT_EQ(end.exitCode, 0);
    const ReportCheck check = module_host::readAndCheckReport(dir.file("RAMLOG.TXT"), TestFamily::Ram);
    ASSERT_TRUE(check.ok) << check.error;
    EXPECT_EQ(check.report.modeLabel, "SSE");
    expectRamLines(check.report, {"8.39", "4.19"});
}

// 1 GB, the largest RAM size. A 64-bit process always gets its buffer; a
// 32-bit one may not find 1 GB of contiguous address space, and then writes
// the single line "MEM ERR=1".
TEST(RamRun, OneGigabyte)
{
    ScratchDir dir;
    const RunEnd end = runModule(marker + " RAM SSE K 1048576 T 1 F R.TXT", dir, {}, 5 * moduleTimeoutSeconds);
    ASSERT_TRUE(end.ended);
    const ReportCheck check = module_host::readAndCheckReport(dir.file("R.TXT"), TestFamily::Ram);
    ASSERT_TRUE(check.ok) << check.error;
#if defined(__x86_64__)
    EXPECT_EQ(end.exitCode, 0);
    EXPECT_FALSE(check.report.memoryFailure);
#else
    const char* outcome = check.report.memoryFailure ? "MEM ERR=1" : "full report";
    ::testing::Test::RecordProperty("one_gigabyte_ram_run", outcome);
    std::cout << "RAM run over 1 GB: " << outcome << std::endl;
    EXPECT_EQ(end.exitCode, check.report.memoryFailure ? 1 : 0);
#endif
    if (!check.report.memoryFailure) {
        expectRamLines(check.report, {"2147.48", "1073.74"});
    }
}

} // namespace
