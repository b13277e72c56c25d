// --until-cv and --warmup with the real tarne_host and a stand-in module whose
// figures have a known spread: the noisy case gets further rounds, the steady
// one does not, and warm-up runs are run but not recorded.
#include "stand_in.h"
#include "tool_run.h"

#include <gtest/gtest.h>

using nlohmann::json;

namespace {

// Shell lines that count the calls in countFile and write a RAM report whose
// AV figure is `odd` on odd calls and `even` on even ones.
std::string countedReport(const std::string& countFile, int odd, int even)
{
    return "    n=$(cat '" + countFile + "' 2>/dev/null || echo 0); n=$((n + 1)); echo $n > '" + countFile + "'\n"
           "    if [ $((n % 2)) -eq 0 ]; then av=" + std::to_string(even) + "; else av=" + std::to_string(odd)
           + "; fi\n"
             "    cat > \"$report\" <<REPORT\n"
           + fakeReport("MB=0.01\nRW=100\nMB=0.01\nRO=200\nAV=$av\n") + "REPORT\n    exit 0";
}

const json& caseOfSize(const json& document, int sizeKb)
{
    for (const json& entry : document["cases"]) {
        if (entry["sizeKb"] == sizeKb) {
            return entry;
        }
    }
    static const json none;
    ADD_FAILURE() << "no case of " << sizeKb << " KB";
    return none;
}

TEST(Repetitions, UntilTheCvIsKnownWithAWarmUpRound)
{
    ScratchDir dir;
    // 4K steady at 1000; 8K alternating 1000 and 1300 (a CV of about 14 %).
    const std::string standIn =
        writeStandIn(dir, "K 4", countedReport(dir.file("calls-4K"), 1000, 1000) + "\n    ;;\n  *\" K 8 \"*)\n"
                                     + countedReport(dir.file("calls-8K"), 1000, 1300));
    const ToolResult result =
        runTool({{"run", "--module", standIn, "-t", "ram", "-s", "sse", "-k", "4K,8K", "-T", "1", "-r", "3",
                  "--until-cv", "2", "--max-repetitions", "6", "--warmup", "1", "--json", "r.json"}},
                dir);
    ASSERT_TRUE(result.ended);
    // A case that did not come to the target is not a failure.
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    const json document = readJson(dir.file("r.json"));
    EXPECT_EQ(document["warmupRounds"], 1);
    EXPECT_EQ(document["untilCvPercent"], 2.0);
    EXPECT_EQ(document["maxRepetitions"], 6);
    EXPECT_EQ(document["sweep"]["warmupRuns"], 2);
    EXPECT_EQ(document["sweep"]["plannedRuns"], 9);
    EXPECT_EQ(document["sweep"]["finishedRuns"], 9);

    const json& steady = caseOfSize(document, 4);
    EXPECT_EQ(steady["runs"].size(), 3u);
    EXPECT_EQ(steady["converged"], true);
    const json& noisy = caseOfSize(document, 8);
    ASSERT_EQ(noisy["runs"].size(), 6u);
    EXPECT_EQ(noisy["converged"], false);
    // The warm-up run took the first call of each stand-in: the recorded runs
    // of 8K begin with the second (1300) and alternate from there.
    const long long figures[] = {1300, 1000, 1300, 1000, 1300, 1000};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(noisy["runs"][i]["repetition"], static_cast<int>(i) + 1);
        EXPECT_EQ(noisy["runs"][i]["final"], figures[i]);
    }
    EXPECT_EQ(readFile(dir.file("calls-4K")), "4\n");
    EXPECT_EQ(readFile(dir.file("calls-8K")), "7\n");

    EXPECT_NE(result.out.find("RAM SSE 8K        MB/s       6/6"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("ok; CV above the target\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("CV target 2 %: met by 1 of 2 cases within 6 runs each\n"), std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("1 warm-up round(s) ran first, not recorded.\n"), std::string::npos) << result.out;
}

} // namespace
