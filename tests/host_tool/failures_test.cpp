// Failures are results: a refused set, MEM ERR=1, ERR=1 lines, a report the
// checker rejects and a module that hangs are each recorded on their case,
// the sweep goes on, and run exits with 1 at its end.
#include "stand_in.h"
#include "sweep_checks.h"
#include "tool_run.h"

#include <gtest/gtest.h>

#include <cpuid.h>

using nlohmann::json;

namespace {

// Asked of the processor that this test and the module run on: under
// qemu-i386 that is the emulated model, which /proc/cpuinfo does not describe.
bool processorHas3dnow()
{
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    return __get_cpuid(0x80000001u, &eax, &ebx, &ecx, &edx) != 0 && (edx & (1u << 31)) != 0;
}

TEST(Failures, RefusedSetIsRecordedAndTheSweepGoesOn)
{
    if (processorHas3dnow()) {
        GTEST_SKIP() << "this processor has 3DNow!, which the module does not refuse";
    }
    ScratchDir dir;
    const ToolResult result =
        runTool({{"run", "-t", "cpu", "-s", "3dnow,sse", "-T", "1", "-r", "1", "--json", "r.json"}}, dir);
    ASSERT_TRUE(result.ended);
    EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
    const json document = readJson(dir.file("r.json"));
    const json& refused = caseNamed(document, "CPU 3DNow")["runs"][0];
    EXPECT_EQ(refused["outcome"], "refused");
    EXPECT_EQ(refused["exitCode"], 0);
    EXPECT_TRUE(refused["final"].is_null());
    // The module says why on standard error, and the host keeps it.
    EXPECT_NE(refused["detail"].get<std::string>().find("refused"), std::string::npos) << refused.dump();
    EXPECT_TRUE(caseNamed(document, "CPU 3DNow")["failed"].get<bool>());
    const json& ran = caseNamed(document, "CPU SSE")["runs"][0];
    EXPECT_EQ(ran["outcome"], "ok");
    EXPECT_GT(ran["final"].get<long long>(), 0);
    EXPECT_NE(result.out.find("CPU 3DNow"), std::string::npos);
    EXPECT_NE(result.out.find("refused"), std::string::npos) << result.out;
}

// "all" is what the module accepts: here a stand-in refuses SSE2 as the
// module does, with exit code 0 and no report.
TEST(Failures, AllSetsAreTheSetsTheModuleAccepts)
{
    ScratchDir dir;
    writeStandIn(dir, "SSE2", "    exit 0");
    // Named relative to the tool's folder, as a person would.
    const ToolResult result = runTool(
        {{"run", "--module", "stand-in.sh", "-t", "cpu", "-s", "all", "-T", "1", "-r", "1", "--json", "r.json"}}, dir);
    ASSERT_TRUE(result.ended);
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    const json document = readJson(dir.file("r.json"));
    std::vector<std::string> names;
    for (const json& entry : document["cases"]) {
        names.push_back(caseNameOf(entry));
    }
    std::vector<std::string> expected = {"CPU SSE"};
    if (processorHas3dnow()) {
        expected.push_back("CPU 3DNow");
    }
    EXPECT_EQ(names, expected);
}

TEST(Failures, MemoryErrorUnderALoweredAddressSpaceLimit)
{
    ScratchDir dir;
    ToolLaunch launch{{"run", "-t", "ram", "-s", "sse", "-k", "4K,1G", "-T", "1", "-r", "1", "--json", "r.json",
                       "--keep-reports", "reports"}};
    launch.addressSpaceBytes = 512LL << 20; // as `ulimit -v 524288`: no 1 GB buffer
    const ToolResult result = runTool(launch, dir);
    ASSERT_TRUE(result.ended);
    EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
    const json document = readJson(dir.file("r.json"));
    const json& big = caseNamed(document, "RAM SSE 1G");
    EXPECT_EQ(big["runs"][0]["outcome"], "memory-error");
    EXPECT_EQ(big["runs"][0]["exitCode"], 1);
    EXPECT_TRUE(big["runs"][0]["final"].is_null());
    EXPECT_EQ(readFile(dir.file("reports/RAM_SSE_1G_r1.txt")), "MEM ERR=1\n");
    EXPECT_EQ(big["aggregate"]["count"], 0);
    const json& small = caseNamed(document, "RAM SSE 4K");
    EXPECT_EQ(small["runs"][0]["outcome"], "ok");
    ASSERT_NO_FATAL_FAILURE(expectRunsAgreeWithReports(small, dir.file("reports")));
    EXPECT_NE(result.out.find("memory-error"), std::string::npos) << result.out;
}

// Lines the module writes when its checks fail, and a report that breaks the
// grammar, from a stand-in; the real module runs the third case.
TEST(Failures, ErrLinesAndRejectedReportsAreRecorded)
{
    ScratchDir dir;
    const std::string errReport = fakeReport("ERR=1\nMB=0.01\nRW=100\nMB=0.01\nRO=200\nERR=1\nAV=300\n");
    const std::string brokenReport = fakeReport("MB=0.01\nRW=100\nMB=0.01\nRO=200\nAV=three hundred\n");
    const std::string standIn = writeStandIn(dir, "K 4", writeReportCommand(errReport) + "\n    ;;\n  *\" K 8 \"*)\n"
                                                              + writeReportCommand(brokenReport));
    const ToolResult result =
        runTool({{"run", "--module", standIn, "-t", "ram", "-s", "sse", "-k", "4K..16K", "-T", "1", "-r", "2", "--json",
                  "r.json", "--csv", "r.csv", "--keep-reports", "reports"}},
                dir);
    ASSERT_TRUE(result.ended);
    EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
    const json document = readJson(dir.file("r.json"));

    const json& withErr = caseNamed(document, "RAM SSE 4K");
    for (const json& run : withErr["runs"]) {
        EXPECT_EQ(run["outcome"], "verification-errors");
        EXPECT_EQ(run["errLines"], json::array({10, 15}));
        EXPECT_EQ(run["final"], 300);
    }
    EXPECT_EQ(withErr["aggregate"]["errCount"], 4);
    EXPECT_EQ(withErr["aggregate"]["median"], 300.0);
    EXPECT_TRUE(withErr["failed"].get<bool>());
    ASSERT_NO_FATAL_FAILURE(expectRunsAgreeWithReports(withErr, dir.file("reports")));
    expectAggregateOfRuns(withErr);

    const json& broken = caseNamed(document, "RAM SSE 8K");
    EXPECT_EQ(broken["runs"][0]["outcome"], "report-rejected");
    EXPECT_NE(broken["runs"][0]["detail"].get<std::string>().find("line 14"), std::string::npos)
        << broken["runs"][0].dump();
    EXPECT_TRUE(broken["runs"][0]["final"].is_null());

    const json& real = caseNamed(document, "RAM SSE 16K");
    EXPECT_EQ(real["runs"].size(), 2u);
    ASSERT_NO_FATAL_FAILURE(expectRunsAgreeWithReports(real, dir.file("reports")));
    expectAggregateOfRuns(real); // of two figures: the median is their mean
    ASSERT_NO_FATAL_FAILURE(expectCsvAgreesWithJson(readFile(dir.file("r.csv")), document));

    // The table's ERR column and status.
    const std::string::size_type row = result.out.find("\nRAM SSE 4K ");
    ASSERT_NE(row, std::string::npos) << result.out;
    const std::string line = result.out.substr(row + 1, result.out.find('\n', row + 1) - row - 1);
    EXPECT_NE(line.find("     4  verification-errors"), std::string::npos) << line;
    EXPECT_NE(result.out.find("report-rejected (line 14"), std::string::npos) << result.out;
}

// Modules that do not end, stopped at their deadline (the planned second and
// two of grace): one hangs after its header and ignores the stop request, so
// it is killed; one hangs before its report and stops when asked.
// A grace of 5 s beyond the 1 s run: the runs that end by themselves must
// do so in time even in the sanitizer build on a busy machine.
TEST(Failures, HangingModulesAreStoppedAtTheirDeadline)
{
    ScratchDir dir;
    const std::string headerOnly = "    cat > \"$report\" <<'REPORT'\n" + fakeReport("") + "REPORT\n";
    const std::string standIn = writeStandIn(dir, "K 8", headerOnly + "    trap '' TERM\n    exec sleep 300\n    ;;\n"
                                                         "  *\" K 32 \"*)\n    exec sleep 300");
    const ToolResult result =
        runTool({{"run", "--module", standIn, "-t", "ram", "-s", "sse", "-k", "4K,8K,16K,32K", "-T", "1", "-r", "1",
                  "--grace", "5", "--json", "r.json"}},
                dir);
    ASSERT_TRUE(result.ended);
    EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
    const json document = readJson(dir.file("r.json"));

    const json& killed = caseNamed(document, "RAM SSE 8K")["runs"][0];
    EXPECT_EQ(killed["outcome"], "hung");
    EXPECT_FALSE(killed["ended"].get<bool>());
    EXPECT_EQ(killed["detail"], "still running after 6 s, killed");
    EXPECT_GE(killed["seconds"].get<double>(), 6.0);
    EXPECT_TRUE(killed["final"].is_null());

    const json& stopped = caseNamed(document, "RAM SSE 32K")["runs"][0];
    EXPECT_EQ(stopped["outcome"], "hung");
    EXPECT_TRUE(stopped["ended"].get<bool>());
    EXPECT_EQ(stopped["exitCode"], -15); // sleep ended by the SIGTERM
    EXPECT_EQ(stopped["detail"], "still running after 6 s, stopped; no report");

    for (const char* name : {"RAM SSE 4K", "RAM SSE 16K"}) {
        EXPECT_EQ(caseNamed(document, name)["runs"][0]["outcome"], "ok") << name;
    }
    EXPECT_NE(result.out.find("hung (still running after 6 s, killed)"), std::string::npos) << result.out;
}

} // namespace
