// tarne_host fleet on hand-made result files: which machines are slow and
// why, which failed or are missing, and the exit code a health check reads.
#include "picture_check.h"
#include "tool_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <sstream>

using nlohmann::json;

namespace {

struct Machine {
    std::string file;      // relative to the scratch folder; "" for none written
    double ram4K;          // median of RAM SSE2 4K
    double ram1M;          // median of RAM SSE2 1M
    std::string governor;  // in the fingerprint
    std::string version;   // tarne_host's
    bool failed;           // a run of RAM SSE2 1M failed
    bool interrupted = false; // the sweep was stopped before its end
};

std::string resultsFile(const Machine& machine)
{
    const auto ramCase = [](int sizeKb, double median, bool failed) {
        return json{{"test", "RAM"}, {"set", "SSE2"}, {"sizeKb", sizeKb}, {"failed", failed},
                    {"aggregate", {{"median", median}, {"min", median}, {"max", median}}}};
    };
    const json document = {
        {"format", "tarne_host results"},
        {"version", 1},
        {"host", "node"}, // nodes of a cluster may share a host name
        {"tarneHost", {{"version", machine.version}, {"commit", "0123456789ab"}}},
        {"caches", json::array()},
        {"sweep", {{"interrupted", machine.interrupted}}},
        {"fingerprint", {{"processor", {{"name", "Same CPU"}}},
                         {"power", {{"governor", machine.governor}, {"boost", "on"}}},
                         {"os", {{"kernel", "6.1.0"}}}}},
        {"cases", {ramCase(4, machine.ram4K, false), ramCase(1024, machine.ram1M, machine.failed)}},
    };
    return document.dump(2);
}

// The machine table's line of a machine, as its fields: state, lowest ratio
// and why; empty when the table has no such line.
struct MachineLine {
    std::string state;
    std::string lowest;
    std::string why;
    bool operator==(const MachineLine& other) const
    {
        return state == other.state && lowest == other.lowest && why == other.why;
    }
};

std::ostream& operator<<(std::ostream& out, const MachineLine& line)
{
    return out << "{" << line.state << ", " << line.lowest << ", " << line.why << "}";
}

MachineLine machineLine(const std::string& out, const std::string& label)
{
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string first;
        MachineLine parsed;
        if (fields >> first && first == label && fields >> parsed.state >> parsed.lowest) {
            std::getline(fields >> std::ws, parsed.why);
            return parsed;
        }
    }
    return {};
}

struct Scenario {
    const char* name;
    std::vector<Machine> machines;
    std::vector<std::string> arguments; // after "fleet"
    int exitCode;
    std::vector<std::pair<std::string, MachineLine>> lines; // by label
    std::string note;                                       // a part of the output; "" for none
};

TEST(Fleet, SlowFailedAndMissingMachinesAndTheExitCode)
{
    const Machine n1{"n1.json", 10000, 5000, "performance", "1.0.0", false};
    const Machine n2{"n2.json", 10200, 5100, "performance", "1.0.0", false};
    const Machine n4{"n4.json", 9900, 4900, "performance", "1.0.0", false};
    const Machine slow{"n3.json", 10100, 3000, "powersave", "1.0.0", false};
    const Machine slightlySlow{"n3.json", 10100, 4700, "performance", "1.0.0", false};
    const Machine failed{"n5.json", 1, 1, "performance", "1.0.0", true};
    const Machine otherBuild{"n4.json", 9900, 4900, "performance", "1.1.0", false};
    const Machine stopped{"n5.json", 10000, 5000, "performance", "1.0.0", false, true};
    const Scenario scenarios[] = {
        {"four machines, one slow whose governor differs",
         {n1, n2, slow, n4}, {"n1.json", "n2.json", "n3.json", "n4.json"}, 1,
         {{"n1", {"ok", "0.995", ""}},
          {"n3", {"slow", "0.606", "lowest in RAM SSE2 1M; governor powersave (fleet: performance)"}},
          {"n4", {"ok", "0.985", ""}}},
         "RAM SSE2 1M       MB/s            4       4950.0    0.606  n3"},
        {"within the threshold", {n1, n2, slightlySlow, n4}, {"n1.json", "n2.json", "n3.json", "n4.json"}, 0,
         {{"n3", {"ok", "0.949", ""}}}, ""},
        {"the same with a threshold of 4 %", {n1, n2, slightlySlow, n4},
         {"--threshold", "4", "n1.json", "n2.json", "n3.json", "n4.json"}, 1,
         {{"n3", {"slow", "0.949", "lowest in RAM SSE2 1M"}}}, ""},
        {"a failed sweep and a missing file: listed, and no part of the medians",
         {n1, n2, failed}, {"n1.json", "n2.json", "n5.json", "n6.json"}, 1,
         {{"n5", {"failed", "-", "a run of RAM SSE2 1M failed"}}, {"n6", {"missing", "-", "no file n6.json"}},
          {"n1", {"ok", "0.990", ""}}},
         "RAM SSE2 1M       MB/s            2       5050.0"},
        {"a sweep stopped before its end fails, whatever its figures", {n1, n2, stopped},
         {"n1.json", "n2.json", "n5.json"}, 1, {{"n5", {"failed", "-", "its sweep was stopped before the end"}}},
         ""},
        {"files of two builds", {n1, n2, otherBuild}, {"n1.json", "n2.json", "n4.json"}, 0, {},
         "the files come from 2 builds of tarne_host: [1.0.0 0123456789ab] [1.1.0 0123456789ab]"},
        {"a folder of results/<host>/results.json, labelled by folder",
         {{"results/alpha/results.json", 10000, 5000, "performance", "1.0.0", false},
          {"results/beta/results.json", 10000, 2000, "performance", "1.0.0", false},
          {"results/gamma/results.json", 10000, 5000, "performance", "1.0.0", false}},
         {"results"}, 1,
         {{"alpha", {"ok", "1.000", ""}}, {"beta", {"slow", "0.400", "lowest in RAM SSE2 1M"}}}, "3 machines"},
    };
    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        ScratchDir dir;
        for (const Machine& machine : scenario.machines) {
            std::filesystem::create_directories(std::filesystem::path(dir.file(machine.file)).parent_path());
            writeFile(dir.file(machine.file), resultsFile(machine));
        }
        std::vector<std::string> arguments = {"fleet"};
        arguments.insert(arguments.end(), scenario.arguments.begin(), scenario.arguments.end());
        const ToolResult result = runTool({arguments}, dir);
        ASSERT_TRUE(result.ended);
        EXPECT_EQ(result.exitCode, scenario.exitCode) << result.out << result.err;
        for (const auto& [label, expected] : scenario.lines) {
            EXPECT_EQ(machineLine(result.out, label), expected) << label << "\n" << result.out;
        }
        if (!scenario.note.empty()) {
            EXPECT_NE(result.out.find(scenario.note), std::string::npos) << result.out;
        }
    }
}

TEST(Fleet, JsonAndCsvHoldEveryMachinesRatio)
{
    ScratchDir dir;
    writeFile(dir.file("n1.json"), resultsFile({"", 10000, 5000, "performance", "1.0.0", false}));
    writeFile(dir.file("n2.json"), resultsFile({"", 10000, 2500, "performance", "1.0.0", false}));
    writeFile(dir.file("n3.json"), resultsFile({"", 10000, 5000, "performance", "1.0.0", false}));
    writeFile(dir.file("bad.json"), "{\"format\": ");
    const ToolResult result =
        runTool({{"fleet", "n1.json", "n2.json", "n3.json", "bad.json", "--json", "f.json", "--csv", "f.csv",
                  "--plot", "f.png"}},
                dir);
    ASSERT_TRUE(result.ended);
    EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
    const json fleet = readJson(dir.file("f.json"));
    ASSERT_EQ(fleet["machines"].size(), 4u);
    EXPECT_EQ(fleet["machines"][1]["label"], "n2");
    EXPECT_EQ(fleet["machines"][1]["state"], "slow");
    EXPECT_EQ(fleet["machines"][1]["ratios"][1]["case"], "RAM SSE2 1M");
    EXPECT_DOUBLE_EQ(fleet["machines"][1]["ratios"][1]["ratio"].get<double>(), 0.5);
    EXPECT_EQ(fleet["machines"][3]["state"], "unreadable");
    EXPECT_EQ(fleet["machines"][3]["problem"], "bad.json is not JSON (byte 12)");
    EXPECT_EQ(fleet["cases"][1]["median"], 5000.0);
    EXPECT_EQ(readFile(dir.file("f.csv")),
              "machine,state,test,set,size_kb,copies,unit,fleet_median,ratio\n"
              "n1,ok,RAM,SSE2,4,1,MB/s,10000,1\nn1,ok,RAM,SSE2,1024,1,MB/s,5000,1\n"
              "n2,slow,RAM,SSE2,4,1,MB/s,10000,1\nn2,slow,RAM,SSE2,1024,1,MB/s,5000,0.5\n"
              "n3,ok,RAM,SSE2,4,1,MB/s,10000,1\nn3,ok,RAM,SSE2,1024,1,MB/s,5000,1\n"
              "bad,unreadable,,,,,,,\n");
    EXPECT_EQ(readFile(dir.file("f.png")).substr(0, 8), "\x89PNG\r\n\x1a\n");
}

// Sixty machines: one strip per case, every machine a dot in it, the slow
// ones apart and named beside their strip, lowest first.
TEST(Fleet, ManyMachinesAreDrawnAsOneStripPerCase)
{
    ScratchDir dir;
    for (int i = 0; i < 60; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "n%02d.json", i);
        const double ram4K = 10000.0 + (i % 7) * 20;
        const double ram1M = i == 7 ? 3000 : i == 41 ? 2500 : 5000;
        writeFile(dir.file(name), resultsFile({"", ram4K, ram1M, "performance", "1.0.0", false}));
    }
    const ToolResult result = runTool({{"fleet", ".", "--plot", "f.png", "--keep-plot-data", "kept"}}, dir);
    ASSERT_TRUE(result.ended);
    EXPECT_EQ(result.exitCode, 1) << result.err;
    const PngSize size = pngSize(dir.file("f.png"));
    ASSERT_TRUE(size.isPng);
    EXPECT_EQ(size.width, 1280u);
    EXPECT_EQ(size.height, 110u + 2 * 48u); // two cases
    const std::string dots = readFile(dir.file("kept/fleet.dat"));
    EXPECT_EQ(std::count(dots.begin(), dots.end(), '\n'), 1 + 60 + 58) << dots; // a header, 60 of 4K, 58 of 1M
    const std::string slow = readFile(dir.file("kept/fleet-slow.dat"));
    EXPECT_NE(slow.find("\tn07\tRAM SSE2 1M\n"), std::string::npos) << slow;
    EXPECT_NE(slow.find("\tn41\tRAM SSE2 1M\n"), std::string::npos) << slow;
    EXPECT_EQ(std::count(slow.begin(), slow.end(), '\n'), 1 + 2) << slow;
    EXPECT_NE(readFile(dir.file("kept/plot.gp")).find("set label 'n41 0.500, n07 0.600' at graph 1, first 1 "),
              std::string::npos);
}

TEST(Fleet, NoResultFilesIsAnError)
{
    ScratchDir dir;
    std::filesystem::create_directories(dir.file("empty"));
    const ToolResult result = runTool({{"fleet", "empty"}}, dir);
    ASSERT_TRUE(result.ended);
    EXPECT_EQ(result.exitCode, 2) << result.out << result.err;
    EXPECT_EQ(result.err, "tarne_host: no result files (*.json) in the folders given\n");
}

} // namespace
