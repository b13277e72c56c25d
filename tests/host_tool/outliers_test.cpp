// Outliers are marked, never dropped: a stand-in module whose first round is
// slow, as on a machine that ramps its clock during the first runs.
#include "stand_in.h"
#include "sweep_checks.h"
#include "tool_run.h"

#include <gtest/gtest.h>

using nlohmann::json;

namespace {

// RAM runs whose AV figure is 100 in the first round (the first two runs of
// two cases) and 300 plus the run's number after it.
std::string writeRampingModule(const ScratchDir& dir)
{
    const std::string count = dir.file("count");
    const std::string figure = "    n=$(cat '" + count + "' 2>/dev/null || echo 0)\n    n=$((n + 1))\n    echo $n > '"
                               + count + "'\n    figure=$((n <= 2 ? 100 : 300 + n))\n";
    return writeStandIn(dir, "RAM", figure + "    cat > \"$report\" <<REPORT\n"
                                        + fakeReport("MB=0.01\nRW=100\nMB=0.01\nRO=200\nAV=$figure\n")
                                        + "REPORT\n    exit 0");
}

TEST(Outliers, ASlowFirstRoundIsMarkedAndWarnedOf)
{
    ScratchDir dir;
    const std::string module = writeRampingModule(dir);
    const ToolResult result = runTool({{"run", "--module", module, "-t", "ram", "-s", "sse", "-k", "4K,8K", "-T",
                                        "1", "-r", "5", "--json", "r.json"}},
                                      dir);
    ASSERT_TRUE(result.ended);
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_NE(result.err.find("tarne_host: the first round's runs are outliers in 2 cases: the machine may have "
                              "been ramping its clock; try --warmup 1\n"),
              std::string::npos)
        << result.err;

    const json document = readJson(dir.file("r.json"));
    ASSERT_EQ(document["cases"].size(), 2u);
    // Runs 1, 3, 5, 7, 9 and 2, 4, 6, 8, 10: the medians are those of all
    // five figures, the slow one included.
    const double medians[] = {305, 306};
    for (size_t c = 0; c < 2; ++c) {
        const json& entry = document["cases"][c];
        SCOPED_TRACE(caseNameOf(entry));
        EXPECT_EQ(entry["aggregate"]["median"].get<double>(), medians[c]);
        EXPECT_EQ(entry["aggregate"]["outliers"], 1);
        ASSERT_EQ(entry["runs"].size(), 5u);
        for (const json& run : entry["runs"]) {
            EXPECT_EQ(run["outlier"].get<bool>(), run["repetition"] == 1) << run.dump();
        }
        expectAggregateOfRuns(entry);
    }
    // The table's out column.
    for (const char* name : {"\nRAM SSE 4K ", "\nRAM SSE 8K "}) {
        const std::string::size_type at = result.out.find(name);
        ASSERT_NE(at, std::string::npos) << result.out;
        const std::string row = result.out.substr(at + 1, result.out.find('\n', at + 1) - at - 1);
        EXPECT_NE(row.find("    1     0  ok"), std::string::npos) << row;
    }
}

// The same machine with a warm-up round: the slow runs are recorded nowhere,
// and the recorded ones hold no outlier.
TEST(Outliers, AWarmUpRoundTakesTheSlowRuns)
{
    ScratchDir dir;
    const std::string module = writeRampingModule(dir);
    const ToolResult result = runTool({{"run", "--module", module, "-t", "ram", "-s", "sse", "-k", "4K,8K", "-T",
                                        "1", "-r", "4", "--warmup", "1", "--json", "r.json"}},
                                      dir);
    ASSERT_TRUE(result.ended);
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_EQ(result.err.find("outliers"), std::string::npos) << result.err;
    const json document = readJson(dir.file("r.json"));
    for (const json& entry : document["cases"]) {
        EXPECT_EQ(entry["aggregate"]["outliers"], 0) << entry.dump();
        EXPECT_GT(entry["aggregate"]["min"].get<double>(), 300) << entry.dump();
    }
}

// Figures that vary without a slow first round: nothing to warn of.
TEST(Outliers, NoWarningWithoutAnOutlyingFirstRound)
{
    ScratchDir dir;
    const std::string module = writeStandIn(dir, "RAM", writeReportCommand(fakeReport(
                                                            "MB=0.01\nRW=100\nMB=0.01\nRO=200\nAV=300\n")));
    const ToolResult result = runTool(
        {{"run", "--module", module, "-t", "ram", "-s", "sse", "-k", "4K", "-T", "1", "-r", "4", "--json", "r.json"}},
        dir);
    ASSERT_TRUE(result.ended);
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_EQ(result.err.find("outliers"), std::string::npos) << result.err;
    const json document = readJson(dir.file("r.json"));
    EXPECT_EQ(document["cases"][0]["aggregate"]["outliers"], 0);
    for (const json& run : document["cases"][0]["runs"]) {
        EXPECT_FALSE(run["outlier"].get<bool>());
    }
}

} // namespace
