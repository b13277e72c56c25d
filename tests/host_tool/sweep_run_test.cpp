// Sweeps of the real module: what tarne_host writes (JSON, CSV, table)
// against the reports it read, kept with --keep-reports.
#include "sweep_checks.h"
#include "tool_run.h"

#include <gtest/gtest.h>

#include <thread>

using nlohmann::json;

namespace {

const json* findCase(const json& document, const std::string& test, const std::string& set, int sizeKb)
{
    for (const json& entry : document["cases"]) {
        if (entry["test"] == test && entry["set"] == set && (sizeKb == 0 ? entry["sizeKb"].is_null() : entry["sizeKb"] == sizeKb)) {
            return &entry;
        }
    }
    return nullptr;
}

void expectFileHeader(const json& document, int seconds, int repetitions)
{
    EXPECT_EQ(document["format"], "tarne_host results");
    EXPECT_EQ(document["version"], 2);
    EXPECT_EQ(document["tarneHost"]["version"], TARNE_EXPECTED_VERSION);
    EXPECT_EQ(document["seconds"], seconds);
    EXPECT_EQ(document["repetitions"], repetitions);
    EXPECT_EQ(document["module"]["marker"], marker);
    EXPECT_EQ(document["module"]["path"], modulePath());
    EXPECT_TRUE(document["pinnedCore"].is_null());
    EXPECT_FALSE(document["sweep"]["interrupted"].get<bool>());
    EXPECT_FALSE(document["host"].get<std::string>().empty());
    EXPECT_TRUE(document["caches"].is_array());
}

// Two cases, one run each: the Windows build runs this one under Wine.
TEST(Sweep, TwoCasesAgreeWithTheirReports)
{
    ScratchDir dir;
    const ToolResult result = runTool({{"run", "--tests", "cpu,ram", "--sets", "sse2", "--sizes", "4K", "-T", "1",
                                        "-r", "1", "--json", "r.json", "--keep-reports", "reports"}},
                                      dir);
    ASSERT_TRUE(result.ended);
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    const json document = readJson(dir.file("r.json"));
    ASSERT_TRUE(document.is_object()) << readFile(dir.file("r.json"));
    ASSERT_NO_FATAL_FAILURE(expectFileHeader(document, 1, 1));
    ASSERT_EQ(document["cases"].size(), 2u);
    const json* cpu = findCase(document, "CPU", "SSE2", 0);
    const json* ram = findCase(document, "RAM", "SSE2", 4);
    ASSERT_TRUE(cpu != nullptr && ram != nullptr) << document["cases"].dump();
    for (const json* entry : {cpu, ram}) {
        ASSERT_EQ((*entry)["runs"].size(), 1u);
        const json& run = (*entry)["runs"][0];
        EXPECT_GT(run["final"].get<long long>(), 0);
        const std::string sizeWords = entry == ram ? " K 4" : "";
#ifdef _WIN32
        const std::string program = "\"" + modulePath() + "\"";
#else
        const std::string program = modulePath();
#endif
        EXPECT_EQ(run["commandLine"], program + " " + marker + " " + (*entry)["test"].get<std::string>()
                                          + " SSE2" + sizeWords + " T 1 F REPORT.TXT");
        ASSERT_NO_FATAL_FAILURE(expectRunsAgreeWithReports(*entry, dir.file("reports")));
        expectAggregateOfRuns(*entry);
    }
    ASSERT_NO_FATAL_FAILURE(expectModuleBlockFromReport(document, dir.file("reports/CPU_SSE2_r1.txt")));
    EXPECT_EQ(document["sweep"]["plannedRuns"], 2);
    EXPECT_EQ(document["sweep"]["finishedRuns"], 2);
}

// Two copies at once, each on a core of its own and with its own report, the
// run's figure their sum: the Windows build runs this one under Wine too,
// where pinning goes through the suspended start.
TEST(Sweep, TwoCopiesAgreeWithTheirReports)
{
    if (std::thread::hardware_concurrency() < 2) {
        GTEST_SKIP() << "one core: two copies cannot have one each";
    }
    ScratchDir dir;
    const ToolResult result = runTool(
        {{"run", "-t", "ram", "-s", "sse2", "-k", "64K", "-T", "1", "-r", "1", "--copies", "2", "--json", "r.json",
          "--keep-reports", "reports"}},
        dir);
    ASSERT_TRUE(result.ended);
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    const json document = readJson(dir.file("r.json"));
    EXPECT_EQ(document["copies"], json::array({2}));
    const json* pair = findCase(document, "RAM", "SSE2", 64);
    ASSERT_NE(pair, nullptr) << document.dump();
    EXPECT_EQ((*pair)["copies"], 2);
    ASSERT_NO_FATAL_FAILURE(expectCopiesAgreeWithReports(*pair, dir.file("reports")));
    const json& copies = (*pair)["runs"][0]["copies"];
    EXPECT_NE(copies[0]["core"], copies[1]["core"]);
    EXPECT_NE(result.out.find("RAM SSE2 64K x2 "), std::string::npos) << result.out;
}

#ifndef _WIN32
// Five cases, three repetitions each, taken round-robin; JSON, CSV and the
// table against the reports.
TEST(Sweep, RepetitionsRoundRobinAgreeWithReportsCsvAndTable)
{
    ScratchDir dir;
    const ToolResult result = runTool({{"run", "--tests", "ram,cpu", "--sets", "sse,sse2", "--sizes", "4K,64K", "-T", "1",
                                        "-r", "3", "--json", "r.json", "--csv", "r.csv", "--keep-reports", "reports"}},
                                      dir);
    ASSERT_TRUE(result.ended);
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    const json document = readJson(dir.file("r.json"));
    ASSERT_TRUE(document.is_object()) << readFile(dir.file("r.json"));
    ASSERT_NO_FATAL_FAILURE(expectFileHeader(document, 1, 3));

    // Plan order: tests CPU, CACHE, RAM; sets SSE, SSE2; sizes ascending.
    const std::vector<std::string> names = {"CPU SSE", "CPU SSE2", "RAM SSE 4K", "RAM SSE 64K", "RAM SSE2 4K", "RAM SSE2 64K"};
    ASSERT_EQ(document["cases"].size(), names.size());
    std::vector<std::pair<double, std::string>> starts; // every run's start, with its case and repetition
    for (size_t i = 0; i < names.size(); ++i) {
        const json& entry = document["cases"][i];
        EXPECT_EQ(caseNameOf(entry), names[i]);
        ASSERT_EQ(entry["runs"].size(), 3u);
        for (int repetition = 1; repetition <= 3; ++repetition) {
            const json& run = entry["runs"][repetition - 1];
            EXPECT_EQ(run["repetition"], repetition);
            starts.emplace_back(run["startSeconds"].get<double>(), std::to_string(repetition) + " " + names[i]);
        }
        ASSERT_NO_FATAL_FAILURE(expectRunsAgreeWithReports(entry, dir.file("reports")));
        expectAggregateOfRuns(entry);
    }
    // Round-robin: every case once, then every case again.
    std::sort(starts.begin(), starts.end());
    for (size_t run = 0; run < starts.size(); ++run) {
        EXPECT_EQ(starts[run].second, std::to_string(run / names.size() + 1) + " " + names[run % names.size()]);
    }
    // The module block holds the first run's lines.
    ASSERT_NO_FATAL_FAILURE(expectModuleBlockFromReport(document, dir.file("reports/CPU_SSE_r1.txt")));

    ASSERT_NO_FATAL_FAILURE(expectCsvAgreesWithJson(readFile(dir.file("r.csv")), document));

    // The table: units, and per case its median, extremes and ERR count.
    EXPECT_NE(result.out.find("MFLOP/s (10^6 floating-point operations per second)"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("MB/s (10^6 bytes per second)"), std::string::npos) << result.out;
    for (size_t i = 0; i < names.size(); ++i) {
        const json& aggregate = document["cases"][i]["aggregate"];
        char row[256];
        const double median = aggregate["median"].get<double>();
        std::snprintf(row, sizeof row, median == static_cast<long long>(median) ? "%.0f %10.0f %10.0f" : "%.1f %10.0f %10.0f",
                      median, aggregate["min"].get<double>(), aggregate["max"].get<double>());
        const std::string line = names[i] + " ";
        const std::string::size_type at = result.out.find("\n" + line);
        ASSERT_NE(at, std::string::npos) << "no table row for " << names[i] << ":\n" << result.out;
        const std::string tableRow = result.out.substr(at + 1, result.out.find('\n', at + 1) - at - 1);
        EXPECT_NE(tableRow.find(row), std::string::npos) << tableRow << " lacks " << row;
        EXPECT_NE(tableRow.find(" 3/3 "), std::string::npos) << tableRow;
        EXPECT_NE(tableRow.find(" 0  ok"), std::string::npos) << tableRow;
    }
    // Not a terminal: one plain progress line per run.
    size_t progressLines = 0;
    for (std::string::size_type at = 0; (at = result.err.find(" ok ", at)) != std::string::npos; ++at) {
        ++progressLines;
    }
    EXPECT_EQ(progressLines, 18u) << result.err;
    EXPECT_EQ(result.err.find('\r'), std::string::npos);
}
#endif

} // namespace
