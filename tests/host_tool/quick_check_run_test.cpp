// run --quick through the real program: the cases it plans from this
// machine's caches and cores, what each module run is asked, the lines it
// says before it starts, and the options it refuses beside it.
#include "stand_in.h"
#include "sweep_checks.h"
#include "tool_run.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

using nlohmann::json;

namespace {

// Every module start noted with its words, answered at once with a report
// of its test's grammar.
void writeNotingStandIn(const ScratchDir& dir, const std::string& note)
{
    const std::string noteWords = "    echo \"$*\" >> '" + note + "'\n";
    writeStandIn(dir, "CPU",
                 noteWords + writeReportCommand(fakeReport("MF=1000\n")) + "\n    ;;\n  *\" RAM \"*)\n" + noteWords
                     + writeReportCommand(fakeReport("MB=0.01\nRW=100\nMB=0.01\nRO=200\nAV=300\n")));
}

int usableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
}

TEST(QuickCheck, PlansCpuAndRamInsideL2AndBeyondTheCachesOnEveryCore)
{
    ScratchDir dir;
    const std::string note = dir.file("starts.txt");
    writeNotingStandIn(dir, note);
    const ToolResult result = runTool({{"run", "--quick", "--module", "stand-in.sh", "--json", "r.json"}}, dir);
    ASSERT_TRUE(result.ended);
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    const json document = readJson(dir.file("r.json"));

    // The sizes, held to the caches the same file reports (those of the
    // first core): inside L2 with half of it to spare, the largest such;
    // beyond eight times the largest cache, the smallest such (1G at most).
    long long l2Kb = 0;
    long long largestKb = 0;
    for (const json& level : document["caches"]) {
        if (level["type"] != "Instruction") {
            largestKb = std::max(largestKb, level["kb"].get<long long>());
            if (level["level"] == 2) {
                l2Kb = std::max(l2Kb, level["kb"].get<long long>());
            }
        }
    }
    ASSERT_GT(l2Kb, 0) << "this machine reports no L2: only the unit test's fallbacks apply";
    const int copies = usableCores();
    ASSERT_GT(copies, 0);
    EXPECT_EQ(document["copies"], json::array({copies}));
    EXPECT_EQ(document["seconds"], 1);
    EXPECT_EQ(document["repetitions"], 3);
    ASSERT_EQ(document["cases"].size(), 3u) << document["cases"].dump();
    const json& cpu = document["cases"][0];
    const json& inside = document["cases"][1];
    const json& beyond = document["cases"][2];
    EXPECT_EQ(caseNameOf(cpu), "CPU SSE2 x" + std::to_string(copies));
    for (const json* ram : {&inside, &beyond}) {
        EXPECT_EQ((*ram)["test"], "RAM");
        EXPECT_EQ((*ram)["set"], "SSE2");
        EXPECT_EQ((*ram)["copies"], copies);
    }
    const long long insideKb = inside["sizeKb"].get<long long>();
    EXPECT_LE(2 * insideKb, l2Kb);
    EXPECT_GT(4 * insideKb, l2Kb);
    const long long beyondKb = beyond["sizeKb"].get<long long>();
    EXPECT_TRUE(beyondKb == 1024 * 1024 || (beyondKb >= 8 * largestKb && beyondKb < 16 * largestKb))
        << beyondKb << " KB against a largest cache of " << largestKb << " KB";
    for (const json& entry : document["cases"]) {
        SCOPED_TRACE(caseNameOf(entry));
        EXPECT_EQ(entry["runs"].size(), 3u);
        EXPECT_EQ(entry["aggregate"]["count"], 3);
    }

    // Each module run asked for one second of SSE2, every copy of it.
    std::istringstream starts(readFile(note));
    std::string words;
    int count = 0;
    while (std::getline(starts, words)) {
        ++count;
        EXPECT_NE((words + " ").find(" SSE2 "), std::string::npos) << words;
        EXPECT_NE((words + " ").find(" T 1 "), std::string::npos) << words;
    }
    EXPECT_EQ(count, 3 * 3 * copies);

    // What it runs, then the sweep's own line of its length.
    const auto label = [](long long kb) {
        return kb >= 1024 * 1024 ? std::to_string(kb / (1024 * 1024)) + "G"
               : kb >= 1024     ? std::to_string(kb / 1024) + "M"
                                : std::to_string(kb) + "K";
    };
    const std::string said = "tarne_host: quick check: CPU SSE2, RAM SSE2 " + label(insideKb) + " and "
                             + label(beyondKb) + ", one copy per usable core, 3 runs of 1 s each\n";
    const std::string::size_type saidAt = result.err.find(said);
    const std::string::size_type lengthAt = result.err.find("sweep: 3 cases, 9 runs of 1 s: about ");
    ASSERT_NE(saidAt, std::string::npos) << result.err;
    ASSERT_NE(lengthAt, std::string::npos) << result.err;
    EXPECT_LT(saidAt, lengthAt) << result.err;
}

struct Beside {
    std::vector<std::string> option;
    const char* name; // as the refusal names it
};

TEST(QuickCheck, RefusesTheOptionsItSetsAndRunsNoModule)
{
    const Beside refused[] = {
        {{"-t", "cache"}, "--tests"},          {{"-s", "sse"}, "--sets"},
        {{"-k", "4K"}, "--sizes"},             {{"-T", "5"}, "--seconds"},
        {{"-r", "10"}, "--repetitions"},       {{"--copies", "1"}, "--copies"},
        {{"--core", "0"}, "--core"},           {{"--until-cv", "2"}, "--until-cv"},
        {{"--max-repetitions", "5"}, "--max-repetitions"}, {{"--warmup", "1"}, "--warmup"},
    };
    for (const Beside& beside : refused) {
        SCOPED_TRACE(beside.name);
        ScratchDir dir;
        const std::string note = dir.file("starts.txt");
        writeNotingStandIn(dir, note);
        std::vector<std::string> arguments = {"run", "--quick", "--module", "stand-in.sh"};
        arguments.insert(arguments.end(), beside.option.begin(), beside.option.end());
        const ToolResult result = runTool({arguments}, dir);
        ASSERT_TRUE(result.ended);
        EXPECT_EQ(result.exitCode, 2) << result.out << result.err;
        EXPECT_NE(result.err.find(std::string(beside.name) + " excludes --quick"), std::string::npos) << result.err;
        EXPECT_FALSE(std::filesystem::exists(note)) << readFile(note);
    }
}

} // namespace
