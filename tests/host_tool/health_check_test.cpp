// tarne_host reference and check on result files written as a sweep writes
// them: a reference made of healthy machines, and machines held to it case
// by case, as an admin checks nodes after maintenance.
#include "tool_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

using nlohmann::json;

namespace {

struct Node {
    std::string file;
    double ram4K; // median of RAM SSE2 4K; 0: the file lacks the case
    double ram1M; // median of RAM SSE2 1M
    std::string processor = "Same CPU"; // "" for a fingerprint that names none
    int cores = 8;
    bool failed = false;      // a run of RAM SSE2 1M failed
    bool interrupted = false; // the sweep was stopped
};

// A results file of the current version, as run --json writes it in the
// fields tarne_host reads back: two runs of each case at its median.
std::string resultsFile(const Node& node)
{
    const auto ramCase = [](int sizeKb, double median, bool failed) {
        return json{{"test", "RAM"}, {"set", "SSE2"}, {"sizeKb", sizeKb}, {"copies", 1}, {"failed", failed},
                    {"aggregate", {{"median", median}, {"min", median}, {"max", median}}},
                    {"runs", {{{"final", median}}, {{"final", median}}}}};
    };
    json cases = json::array();
    if (node.ram4K > 0) {
        cases.push_back(ramCase(4, node.ram4K, false));
    }
    cases.push_back(ramCase(1024, node.ram1M, node.failed));
    json processor = json::object();
    if (!node.processor.empty()) {
        processor["name"] = node.processor;
    }
    const json document = {
        {"format", "tarne_host results"},
        {"version", 2},
        {"host", "node"},
        {"tarneHost", {{"version", "1.0.0"}, {"commit", "0123456789ab"}}},
        {"caches", json::array()},
        {"sweep", {{"interrupted", node.interrupted}}},
        {"fingerprint", {{"processor", processor}, {"cores", {{"logical", node.cores}}}}},
        {"cases", cases},
    };
    return document.dump(2);
}

// The healthy nodes the references are made of, and nodes to check.
const Node n1{"n1.json", 10000, 5000};
const Node n2{"n2.json", 10200, 5100};
const Node n3{"n3.json", 9900, 4900};
const Node newNode{"n4.json", 10100, 4950};
const Node slow1M{"slow.json", 10000, 4000};       // 20 % slow in one case
const Node fast1M{"fast.json", 10000, 6000};       // 20 % fast in one case
const Node only1M{"only1M.json", 0, 5000};         // RAM SSE2 4K not run
const Node otherKind{"other.json", 10000, 5000, "Other CPU"};
const Node moreCores{"more.json", 10000, 5000, "Same CPU", 16};
const Node nameless{"nameless.json", 10000, 5000, ""};
const Node failedNode{"failed.json", 10000, 5000, "Same CPU", 8, true};
const Node stopped{"stopped.json", 10000, 5000, "Same CPU", 8, false, true};
const Node edge{"edge.json", 10000, 4740};         // 0.948 of 5000
const Node spread1{"s1.json", 10000, 5000};
const Node spread2{"s2.json", 10000, 5400};        // 8 % above
const Node spread3{"s3.json", 10000, 4800};
const Node wide{"wide.json", 10000, 4500};         // 0.900 of 5000

void writeNodes(const ScratchDir& dir, const std::vector<Node>& nodes)
{
    for (const Node& node : nodes) {
        writeFile(dir.file(node.file), resultsFile(node));
    }
}

ToolResult tool(const ScratchDir& dir, std::vector<std::string> arguments)
{
    return runTool({std::move(arguments)}, dir);
}

void expectLines(const std::string& out, const std::vector<std::string>& expected)
{
    const std::vector<std::string> lines = squeezedLines(out);
    for (const std::string& line : expected) {
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << "no line \"" << line << "\" in\n" << out;
    }
}

struct CheckScenario {
    const char* name;
    std::vector<Node> healthy;              // the reference's machines
    std::vector<std::string> referenceArgs; // after those files
    std::vector<Node> checked;
    std::vector<std::string> checkArgs; // after the files
    int exitCode;
    std::vector<std::string> lines; // whole lines of check's output, blanks squeezed
};

TEST(FleetCheck, MachinesHeldToTheReferenceOfTheirKind)
{
    const CheckScenario scenarios[] = {
        {"healthy machines, and one that was not in the reference",
         {n1, n2, n3}, {}, {n1, n2, n3, newNode}, {}, 0,
         {"n1 RAM SSE2 4K MB/s 10000.0 10000.0 9500.0 10500.0 1.000 within",
          "n2 RAM SSE2 1M MB/s 5100.0 5000.0 4750.0 5250.0 1.020 within",
          "n4 RAM SSE2 1M MB/s 4950.0 5000.0 4750.0 5250.0 0.990 within",
          "n1 healthy Same CPU, 8 cores", "n4 healthy Same CPU, 8 cores"}},
        {"a machine 20 % slow in one case",
         {n1, n2, n3}, {}, {n1, slow1M}, {}, 1,
         {"slow RAM SSE2 4K MB/s 10000.0 10000.0 9500.0 10500.0 1.000 within",
          "slow RAM SSE2 1M MB/s 4000.0 5000.0 4750.0 5250.0 0.800 below",
          "n1 healthy Same CPU, 8 cores", "slow unhealthy RAM SSE2 1M below (0.800)"}},
        {"a machine 20 % fast in one case is outside too",
         {n1, n2, n3}, {}, {fast1M}, {}, 1,
         {"fast RAM SSE2 1M MB/s 6000.0 5000.0 4750.0 5250.0 1.200 above",
          "fast unhealthy RAM SSE2 1M above (1.200)"}},
        {"a case of the reference missing from the machine's file",
         {n1, n2, n3}, {}, {only1M}, {}, 1,
         {"only1M RAM SSE2 4K MB/s - 10000.0 9500.0 10500.0 - missing",
          "only1M unhealthy RAM SSE2 4K missing"}},
        {"machines of kinds the reference lacks: another processor, more cores, none named",
         {n1, n2, n3}, {}, {otherKind, moreCores, nameless, n1}, {}, 1,
         {"other unknown-kind no reference for Other CPU, 8 cores",
          "more unknown-kind no reference for Same CPU, 16 cores",
          "nameless unknown-kind its fingerprint names no processor and core count (give --kind)",
          "n1 healthy Same CPU, 8 cores"}},
        {"a kind given by name on both sides",
         {n1, nameless}, {"--kind", "compute"}, {nameless, otherKind}, {"--kind", "compute"}, 0,
         {"nameless healthy compute", "other healthy compute"}},
        {"a kind given by name when making the reference only",
         {n1, n2}, {"--kind", "compute"}, {n1}, {}, 1,
         {"n1 unknown-kind no reference for Same CPU, 8 cores"}},
        {"a reference of one machine: its band is the floor",
         {n1}, {}, {n2, edge}, {}, 1,
         {"n2 RAM SSE2 1M MB/s 5100.0 5000.0 4750.0 5250.0 1.020 within",
          "edge RAM SSE2 1M MB/s 4740.0 5000.0 4750.0 5250.0 0.948 below",
          "n2 healthy Same CPU, 8 cores", "edge unhealthy RAM SSE2 1M below (0.948)"}},
        {"the same with a floor of 6 %",
         {n1}, {"--floor", "6"}, {edge}, {}, 0,
         {"edge RAM SSE2 1M MB/s 4740.0 5000.0 4700.0 5300.0 0.948 within"}},
        {"machines spread wider than the floor: the band is 1.5 times the spread",
         {spread1, spread2, spread3}, {}, {wide, edge}, {}, 0,
         {"wide RAM SSE2 1M MB/s 4500.0 5000.0 4400.0 5600.0 0.900 within",
          "edge RAM SSE2 1M MB/s 4740.0 5000.0 4400.0 5600.0 0.948 within",
          "wide healthy Same CPU, 8 cores"}},
        {"the same with a spread factor of 1",
         {spread1, spread2, spread3}, {"--spread-factor", "1"}, {wide}, {}, 1,
         {"wide RAM SSE2 1M MB/s 4500.0 5000.0 4600.0 5400.0 0.900 below"}},
        {"machines whose files failed, were stopped or are missing are not passed",
         {n1, n2, n3}, {}, {failedNode, stopped}, {"absent.json"}, 1,
         {"failed failed a run of RAM SSE2 1M failed", "stopped failed its sweep was stopped before the end",
          "absent missing no file absent.json"}},
    };
    for (const CheckScenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        ScratchDir dir;
        writeNodes(dir, scenario.healthy);
        std::vector<std::string> reference = {"reference"};
        for (const Node& node : scenario.healthy) {
            reference.push_back(node.file);
        }
        reference.insert(reference.end(), {"-o", "ref.json"});
        reference.insert(reference.end(), scenario.referenceArgs.begin(), scenario.referenceArgs.end());
        const ToolResult made = tool(dir, reference);
        ASSERT_TRUE(made.ended);
        ASSERT_EQ(made.exitCode, 0) << made.out << made.err;

        writeNodes(dir, scenario.checked);
        std::vector<std::string> check = {"check", "--reference", "ref.json"};
        for (const Node& node : scenario.checked) {
            check.push_back(node.file);
        }
        check.insert(check.end(), scenario.checkArgs.begin(), scenario.checkArgs.end());
        const ToolResult result = tool(dir, check);
        ASSERT_TRUE(result.ended);
        EXPECT_EQ(result.exitCode, scenario.exitCode) << result.out << result.err;
        EXPECT_EQ(result.err, "");
        expectLines(result.out, scenario.lines);
    }
}

TEST(FleetCheck, AUniformlySlowFleetPassesTheFleetButNotTheReference)
{
    ScratchDir dir;
    writeNodes(dir, {n1, n2, n3});
    // The same machines after a maintenance that left every one 20 % slower.
    const std::vector<Node> after = {{"a1.json", 8000, 4000}, {"a2.json", 8160, 4080}, {"a3.json", 7920, 3920}};
    writeNodes(dir, after);
    const ToolResult fleet = tool(dir, {"fleet", "a1.json", "a2.json", "a3.json"});
    ASSERT_TRUE(fleet.ended);
    EXPECT_EQ(fleet.exitCode, 0) << fleet.out << fleet.err;
    expectLines(fleet.out, {"a1 ok 1.000", "a2 ok 1.020", "a3 ok 0.980"});

    const ToolResult made = tool(dir, {"reference", "n1.json", "n2.json", "n3.json", "-o", "ref.json"});
    ASSERT_TRUE(made.ended);
    ASSERT_EQ(made.exitCode, 0) << made.out << made.err;
    const ToolResult check = tool(dir, {"check", "--reference", "ref.json", "a1.json", "a2.json", "a3.json"});
    ASSERT_TRUE(check.ended);
    EXPECT_EQ(check.exitCode, 1) << check.out << check.err;
    expectLines(check.out, {"a1 unhealthy RAM SSE2 4K below (0.800); RAM SSE2 1M below (0.800)",
                            "a2 unhealthy RAM SSE2 4K below (0.816); RAM SSE2 1M below (0.816)",
                            "a3 unhealthy RAM SSE2 4K below (0.792); RAM SSE2 1M below (0.784)"});
}

// A reference of one kind and one case, as reference writes it.
json referenceDocument()
{
    return {{"format", "tarne_host reference"},
            {"version", 1},
            {"floorPercent", 5},
            {"spreadFactor", 1.5},
            {"kinds",
             {{{"kind", "Same CPU, 8 cores"},
               {"machines", {"n1"}},
               {"cases",
                {{{"test", "RAM"}, {"set", "SSE2"}, {"sizeKb", 1024}, {"copies", 1}, {"unit", "MB/s"},
                  {"value", 5000}, {"spreadPercent", 0}, {"bandPercent", 5}, {"machines", 1}, {"runs", 2}}}}}}}};
}

struct BrokenReference {
    const char* name;
    std::string text; // the reference file's; "" for none
    std::string err;  // the one line on standard error
};

TEST(FleetCheck, AReferenceFromElsewhereIsRefusedInOneLine)
{
    const auto changed = [](const char* pointer, const json& value) {
        json document = referenceDocument();
        document[json::json_pointer(pointer)] = value;
        return document.dump();
    };
    const auto without = [](const char* parent, const char* key) {
        json document = referenceDocument();
        document[json::json_pointer(parent)].erase(key);
        return document.dump();
    };
    const BrokenReference cases[] = {
        {"no file", "", "tarne_host: the reference: cannot open ref.json\n"},
        {"not JSON", "{\"format\": ", "tarne_host: the reference: ref.json is not JSON (byte 12)\n"},
        {"an array", "[1, 2]", "tarne_host: the reference ref.json: the top level: not an object\n"},
        {"a result file", resultsFile(n1),
         "tarne_host: the reference ref.json: format: not \"tarne_host reference\"\n"},
        {"a later version", changed("/version", 2), "tarne_host: the reference ref.json: version: not 1\n"},
        {"no kinds", without("", "kinds"), "tarne_host: the reference ref.json: kinds: missing\n"},
        {"a kind's name a number", changed("/kinds/0/kind", 7),
         "tarne_host: the reference ref.json: kinds/0/kind: not a string\n"},
        {"a value as text", changed("/kinds/0/cases/0/value", "5000"),
         "tarne_host: the reference ref.json: kinds/0/cases/0/value: not a number from 1e-09 to 1e+15\n"},
        {"a value of 0", changed("/kinds/0/cases/0/value", 0),
         "tarne_host: the reference ref.json: kinds/0/cases/0/value: not a number from 1e-09 to 1e+15\n"},
        {"a band below 0", changed("/kinds/0/cases/0/bandPercent", -1),
         "tarne_host: the reference ref.json: kinds/0/cases/0/bandPercent: not a number from 0 to 100\n"},
        {"no band", without("/kinds/0/cases/0", "bandPercent"),
         "tarne_host: the reference ref.json: kinds/0/cases/0/bandPercent: missing\n"},
        {"another test's unit", changed("/kinds/0/cases/0/unit", "MFLOP/s"),
         "tarne_host: the reference ref.json: kinds/0/cases/0/unit: not MB/s\n"},
        {"a test of no name", changed("/kinds/0/cases/0/test", "GPU"),
         "tarne_host: the reference ref.json: kinds/0/cases/0/test: not CPU, CACHE, RAM or LAT\n"},
        {"a count of machines beyond any", changed("/kinds/0/cases/0/machines", 1e30),
         "tarne_host: the reference ref.json: kinds/0/cases/0/machines: not a whole number from 1 to 1000000\n"},
    };
    for (const BrokenReference& broken : cases) {
        SCOPED_TRACE(broken.name);
        ScratchDir dir;
        writeNodes(dir, {n1});
        if (!broken.text.empty()) {
            writeFile(dir.file("ref.json"), broken.text);
        }
        const ToolResult result = tool(dir, {"check", "--reference", "ref.json", "n1.json", "--json", "out.json"});
        ASSERT_TRUE(result.ended);
        EXPECT_EQ(result.exitCode, 2) << result.out << result.err;
        EXPECT_EQ(result.err, broken.err);
        EXPECT_EQ(result.out, "");
        EXPECT_FALSE(std::filesystem::exists(dir.file("out.json")));
    }
}

TEST(FleetCheck, OutputsThatNameAnInputAreRefused)
{
    struct Clash {
        std::vector<std::string> arguments;
        std::string err;
    };
    const Clash clashes[] = {
        {{"check", "--reference", "ref.json", "n1.json", "--json", "./ref.json"},
         "tarne_host: the JSON output ./ref.json is the reference input ref.json: it would be overwritten\n"},
        {{"check", "--reference", "ref.json", "n1.json", "--json", "n1.json"},
         "tarne_host: the JSON output n1.json is the result file input n1.json: it would be overwritten\n"},
        {{"reference", "n1.json", "n2.json", "-o", "n2.json"},
         "tarne_host: the reference output n2.json is the result file input n2.json: it would be overwritten\n"},
    };
    for (const Clash& clash : clashes) {
        SCOPED_TRACE(clash.arguments.back());
        ScratchDir dir;
        writeNodes(dir, {n1, n2});
        writeFile(dir.file("ref.json"), referenceDocument().dump());
        const std::string before = readFile(dir.file(clash.arguments.back()));
        const ToolResult result = tool(dir, clash.arguments);
        ASSERT_TRUE(result.ended);
        EXPECT_EQ(result.exitCode, 2) << result.out << result.err;
        EXPECT_EQ(result.err, clash.err);
        EXPECT_EQ(readFile(dir.file(clash.arguments.back())), before);
    }
}

TEST(FleetCheck, TheReferenceAndTheChecksJsonHoldEveryCase)
{
    ScratchDir dir;
    writeNodes(dir, {n1, n2, n3, slow1M, only1M, otherKind});
    const ToolResult made = tool(dir, {"reference", "n1.json", "n2.json", "n3.json", "-o", "ref.json"});
    ASSERT_TRUE(made.ended);
    ASSERT_EQ(made.exitCode, 0) << made.out << made.err;
    const json reference = readJson(dir.file("ref.json"));
    EXPECT_EQ(reference["format"], "tarne_host reference");
    EXPECT_EQ(reference["floorPercent"], 5.0);
    ASSERT_EQ(reference["kinds"].size(), 1u);
    EXPECT_EQ(reference["kinds"][0]["kind"], "Same CPU, 8 cores");
    EXPECT_EQ(reference["kinds"][0]["machines"], json({"n1", "n2", "n3"}));
    const json& ram1M = reference["kinds"][0]["cases"][1];
    EXPECT_EQ(ram1M["sizeKb"], 1024);
    EXPECT_EQ(ram1M["copies"], 1);
    EXPECT_EQ(ram1M["unit"], "MB/s");
    EXPECT_EQ(ram1M["value"], 5000.0);
    EXPECT_NEAR(ram1M["spreadPercent"].get<double>(), 2.0, 1e-9);
    EXPECT_EQ(ram1M["bandPercent"], 5.0);
    EXPECT_EQ(ram1M["machines"], 3);
    EXPECT_EQ(ram1M["runs"], 6);

    const ToolResult result = tool(dir, {"check", "--reference", "ref.json", "n1.json", "slow.json", "only1M.json",
                                         "other.json", "--json", "check.json"});
    ASSERT_TRUE(result.ended);
    EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
    const json check = readJson(dir.file("check.json"));
    EXPECT_EQ(check["format"], "tarne_host check");
    EXPECT_EQ(check["reference"], "ref.json");
    EXPECT_EQ(check["passed"], false);
    ASSERT_EQ(check["machines"].size(), 4u);
    EXPECT_EQ(check["machines"][0]["state"], "healthy");
    EXPECT_EQ(check["machines"][0]["why"], "");
    const json& slow = check["machines"][1];
    EXPECT_EQ(slow["state"], "unhealthy");
    EXPECT_EQ(slow["why"], "RAM SSE2 1M below (0.800)");
    EXPECT_EQ(slow["cases"][1]["median"], 4000.0);
    EXPECT_EQ(slow["cases"][1]["value"], 5000.0);
    EXPECT_EQ(slow["cases"][1]["low"], 4750.0);
    EXPECT_EQ(slow["cases"][1]["high"], 5250.0);
    EXPECT_DOUBLE_EQ(slow["cases"][1]["ratio"].get<double>(), 0.8);
    EXPECT_EQ(slow["cases"][1]["verdict"], "below");
    EXPECT_EQ(check["machines"][2]["cases"][0]["verdict"], "missing");
    EXPECT_EQ(check["machines"][2]["cases"][0]["median"], nullptr);
    EXPECT_EQ(check["machines"][3]["state"], "unknown-kind");
    EXPECT_EQ(check["machines"][3]["kind"], "Other CPU, 8 cores");
    EXPECT_EQ(check["machines"][3]["cases"], json::array());
}

struct ReferenceScenario {
    const char* name;
    std::vector<Node> nodes;
    std::vector<std::string> arguments; // after "reference"
    int exitCode;
    std::vector<std::string> lines; // of the output, blanks squeezed
    std::string err;                // the whole of standard error
};

TEST(FleetReference, MadeOfTheUsableFilesPerKind)
{
    const ReferenceScenario scenarios[] = {
        {"three healthy machines",
         {n1, n2, n3}, {"n1.json", "n2.json", "n3.json"}, 0,
         {"reference of 1 kind(s) from 3 machines; value: the median of the machines' medians; band: the larger of "
          "5.0 % and 1.50 x the spread",
          "kind Same CPU, 8 cores: n1 n2 n3", "case unit machines runs value spread % band %",
          "RAM SSE2 4K MB/s 3 6 10000.0 2.0 5.0", "RAM SSE2 1M MB/s 3 6 5000.0 2.0 5.0"},
         ""},
        {"failed, stopped, missing and unreadable files refused and named",
         {n1, n2, failedNode, stopped}, {"n1.json", "failed.json", "n2.json", "stopped.json", "absent.json",
                                         "garbage.json"}, 0,
         {"kind Same CPU, 8 cores: n1 n2", "RAM SSE2 1M MB/s 2 4 5050.0 1.0 5.0"},
         "tarne_host: refused: failed.json: a run of RAM SSE2 1M failed\n"
         "tarne_host: refused: stopped.json: its sweep was stopped before the end\n"
         "tarne_host: refused: no file absent.json\n"
         "tarne_host: refused: garbage.json is not JSON (byte 3)\n"},
        {"two kinds, and a machine that names neither processor nor cores",
         {n1, otherKind, nameless, moreCores}, {"n1.json", "other.json", "nameless.json", "more.json"}, 0,
         {"reference of 3 kind(s) from 3 machines; value: the median of the machines' medians; band: the larger of "
          "5.0 % and 1.50 x the spread",
          "kind Same CPU, 8 cores: n1", "kind Other CPU, 8 cores: other", "kind Same CPU, 16 cores: more"},
         "tarne_host: refused: nameless.json: its fingerprint names no processor and core count (give --kind)\n"},
        {"one kind by name",
         {n1, otherKind, nameless}, {"--kind", "compute", "n1.json", "other.json", "nameless.json"}, 0,
         {"kind compute: n1 other nameless", "RAM SSE2 1M MB/s 3 6 5000.0 0.0 5.0"}, ""},
        {"a machine with only one of the cases",
         {n1, only1M}, {"n1.json", "only1M.json", "--floor", "2.5"}, 0,
         {"RAM SSE2 4K MB/s 1 2 10000.0 0.0 2.5", "RAM SSE2 1M MB/s 2 4 5000.0 0.0 2.5"}, ""},
        {"nothing usable left",
         {failedNode, stopped}, {"failed.json", "stopped.json"}, 2, {},
         "tarne_host: refused: failed.json: a run of RAM SSE2 1M failed\n"
         "tarne_host: refused: stopped.json: its sweep was stopped before the end\n"
         "tarne_host: no usable result file: no reference written\n"},
    };
    for (const ReferenceScenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        ScratchDir dir;
        writeNodes(dir, scenario.nodes);
        writeFile(dir.file("garbage.json"), "{not json");
        std::vector<std::string> arguments = {"reference", "-o", "ref.json"};
        arguments.insert(arguments.end(), scenario.arguments.begin(), scenario.arguments.end());
        const ToolResult result = tool(dir, arguments);
        ASSERT_TRUE(result.ended);
        EXPECT_EQ(result.exitCode, scenario.exitCode) << result.out << result.err;
        EXPECT_EQ(result.err, scenario.err);
        expectLines(result.out, scenario.lines);
        EXPECT_EQ(std::filesystem::exists(dir.file("ref.json")), scenario.exitCode == 0);
    }
}

} // namespace
