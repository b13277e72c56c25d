// The real tarne_latency on real command lines: the module's words and size
// rules, its report line by line, its refusals and its exit codes.
#include "latency_run.h"
#include "../e2e/module_run.h"

#include <gtest/gtest.h>

#include <cpuid.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <ostream>
#include <string>

namespace {

#ifndef _WIN32
// Whether this Linux gives transparent huge pages at all.
bool systemHasHugePages()
{
    std::ifstream setting("/sys/kernel/mm/transparent_hugepage/enabled");
    const std::string text((std::istreambuf_iterator<char>(setting)), std::istreambuf_iterator<char>());
    return !text.empty() && text.find("[never]") == std::string::npos;
}
#endif

// What the processor says of its time-stamp counter, read here on its own.
bool processorSaysTscInvariant()
{
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    return __get_cpuid(0x80000007u, &eax, &ebx, &ecx, &edx) && (edx & (1u << 8)) != 0;
}

struct RunCase {
    const char* name;
    std::string words;       // after the marker word
    const char* environment; // TARNE_LATENCY_CHAIN=..., or nullptr
    long long sizeKb;
    size_t steps;
    int failures; // ERR=1 lines
};

// Names the case in failure messages.
void PrintTo(const RunCase& c, std::ostream* os)
{
    *os << c.name;
}

class LatencyRun : public ::testing::TestWithParam<RunCase> {};

TEST_P(LatencyRun, WritesTheHeaderAStepLineEachSecondAndTheFinalLine)
{
    const RunCase& run = GetParam();
    ScratchDir dir;
    std::vector<std::string> environment;
    if (run.environment != nullptr) {
        environment.push_back(run.environment);
    }
    const LatencyEnd end = runLatency(marker + " " + run.words + " F R.TXT", dir, environment);
    ASSERT_TRUE(end.ended);
    LatencyReport report;
    ASSERT_TRUE(readLatencyReport(dir.file("R.TXT"), report));
    if (report.memoryFailure) {
        // A 32-bit process may find no room for 1 GB: the module's MEM ERR=1.
        ASSERT_EQ(sizeof(void*), 4u) << "a 64-bit process got no buffer";
        EXPECT_EQ(end.exitCode, 1);
        std::cout << run.name << ": MEM ERR=1 in this 32-bit process" << std::endl;
        return;
    }
    EXPECT_EQ(end.exitCode, 0);
#if defined(__x86_64__)
    EXPECT_EQ(report.architecture, "x86-64");
#else
    EXPECT_EQ(report.architecture, "x86-32");
#endif
#ifdef _WIN32
    EXPECT_TRUE(report.crlf);
#else
    EXPECT_FALSE(report.crlf);
#endif
    EXPECT_EQ(std::stoll(report.params["Size"]), run.sizeKb);
    EXPECT_EQ(std::stoll(report.params["Lines"]), run.sizeKb * 1024 / 64);

    const long long hugeKb = std::stoll(report.params["HugeKB"]);
    EXPECT_LE(hugeKb, run.sizeKb);
    const char* pages = hugeKb == 0 ? "4K" : hugeKb == run.sizeKb ? "2M" : "4K+2M";
    EXPECT_EQ(report.params["Pages"], pages);
#ifdef _WIN32
    EXPECT_EQ(hugeKb, 0) << "Windows buffers are in small pages";
#else
    if (run.sizeKb < 2048 || !systemHasHugePages()) {
        EXPECT_EQ(hugeKb, 0) << "no huge page can back this buffer here";
    }
#endif

    const bool cycles = processorSaysTscInvariant();
    EXPECT_EQ(report.params["Cycles"], cycles ? "TSC" : "none");
    EXPECT_EQ(report.nanoseconds.size(), run.steps);
    EXPECT_EQ(report.cycles.size(), cycles ? run.steps : 0u);
    EXPECT_EQ(report.averageCycles.empty(), !cycles);
    EXPECT_FALSE(report.averageNanoseconds.empty()) << "no final line";
    EXPECT_GT(std::stod(report.averageNanoseconds), 0.0);
    EXPECT_EQ(report.failures, run.failures);
}

INSTANTIATE_TEST_SUITE_P(Runs, LatencyRun,
    ::testing::Values(
        RunCase{"Smallest", "K 4 T 2", nullptr, 4, 2, 0},
        RunCase{"BelowTheSmallestGivesIt", "K 1 T 1", nullptr, 4, 1, 0},
        RunCase{"RoundedUpToTheTable", "K 5000 T 1", nullptr, 8192, 1, 0},
        RunCase{"DefaultSizeOneStep", "", nullptr, 4096, 1, 0},
        RunCase{"LowerCaseWords", "k 64 t 1", nullptr, 64, 1, 0},
        RunCase{"Largest", "K 1048576 T 1", nullptr, 1048576, 1, 0},
        RunCase{"AboveTheLargestGivesIt", "K 99999999 T 1", nullptr, 1048576, 1, 0},
        RunCase{"ShortCycleCaughtEveryStep", "K 1024 T 3", "TARNE_LATENCY_CHAIN=short", 1024, 3, 3},
        RunCase{"SequentialChainPassesTheCheck", "K 1024 T 1", "TARNE_LATENCY_CHAIN=sequential", 1024, 1, 0}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

struct RefusedCase {
    const char* name;
    std::string line;
    int exitCode;
};

// Names the case in failure messages.
void PrintTo(const RefusedCase& c, std::ostream* os)
{
    *os << c.name;
}

class LatencyRefused : public ::testing::TestWithParam<RefusedCase> {};

// A refused start writes no file at all; a report that cannot be created
// ends the run with exit code 1, as the module's does.
TEST_P(LatencyRefused, WritesNoReport)
{
    const RefusedCase& refused = GetParam();
    ScratchDir dir;
    const LatencyEnd end = runLatency(refused.line, dir);
    ASSERT_TRUE(end.ended);
    EXPECT_EQ(end.exitCode, refused.exitCode);
    EXPECT_TRUE(dir.entries().empty());
}

INSTANTIATE_TEST_SUITE_P(Starts, LatencyRefused,
    ::testing::Values(
        RefusedCase{"WrongMarker", "XOSTRUN K 4 T 1 F R.TXT", 0},
        RefusedCase{"MarkerNotFirst", "K 4 " + marker + " T 1 F R.TXT", 0},
        RefusedCase{"EmptyLine", "", 0},
        RefusedCase{"WordOf256Characters", marker + " K 4 F " + std::string(256, 'R'), 0},
        RefusedCase{"ReportInAMissingFolder", marker + " K 4 T 1 F MISSING/R.TXT", 1}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

} // namespace
