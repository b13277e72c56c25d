// The latency probe in tarne_host's sweeps: lat cases planned and refused,
// run through the real tarne_latency into every output, its failures the
// run's, and every verdict on a latency taken the right way round: higher
// is worse.
#include "stand_in.h"
#include "sweep_checks.h"
#include "tool_run.h"

#include "host/report_check.h"
#include "host/report_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>

using nlohmann::json;

// A namespace of its own: the test files are compiled as one.
namespace latency_sweep {
namespace {

std::vector<std::string> caseNames(const json& document)
{
    std::vector<std::string> names;
    for (const json& entry : document["cases"]) {
        names.push_back(caseNameOf(entry));
    }
    return names;
}

// The last line of the output that begins with these words (of its last
// table); "" when none does.
std::string lineStarting(const std::string& out, const std::string& start)
{
    std::string found;
    for (const std::string& line : squeezedLines(out)) {
        if (line.rfind(start, 0) == 0) {
            found = line;
        }
    }
    return found;
}

// A stand-in latency program: writes this report and ends with this code.
std::string writeLatencyStandIn(const ScratchDir& dir, const std::string& report, int exitCode)
{
    const std::string path = dir.file("latency-stand-in.sh");
    writeFile(path, "#!/bin/sh\nreport=\nprevious=\nfor word in \"$@\"; do\n  [ \"$previous\" = F ] && report=$word\n"
                    "  previous=$word\ndone\ncat > \"$report\" <<'REPORT'\n"
                    + report + "REPORT\nexit " + std::to_string(exitCode) + "\n");
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
}

std::string latencyReport(const std::string& results)
{
    return "VANTORIX TARNE_LATENCY1 v1.0 (x86-64)\nLoad-to-use latency of a random chain through every cache line: "
           "NS in nanoseconds; CY in TSC cycles.\n\nCPU : Stand-in (0x00000F00)\nOS : 1.2.3\nMEMORY : 1000 (free "
           "500)\n\n[Params]\nSize=64\nLines=1024\nPages=4K\nHugeKB=0\nCycles=TSC\n"
           + results;
}

TEST(LatencySweep, RealProbeIntoEveryOutput)
{
    ScratchDir dir;
    const ToolResult result = runTool({{"run", "-t", "lat", "-k", "4K,1M", "-T", "1", "-r", "2", "--json", "r.json",
                                        "--csv", "r.csv", "--keep-reports", "reports"}},
                                      dir);
    ASSERT_TRUE(result.ended);
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    const json document = readJson(dir.file("r.json"));
    EXPECT_EQ(caseNames(document), (std::vector<std::string>{"LAT 4K", "LAT 1M"}));
    std::string csvExpected = "test,set,size_kb,copies,unit,repetition,outcome,exit_code,final,err_lines,seconds,"
                              "median,min,max,cv,case_err_lines,detail,load,load_size_kb,load_mbs,overlap\n";
    for (const json& entry : document["cases"]) {
        EXPECT_TRUE(entry["set"].is_null()) << entry.dump();
        EXPECT_EQ(entry["unit"], "ps");
        ASSERT_EQ(entry["runs"].size(), 2u);
        for (const json& run : entry["runs"]) {
            // The final figure is the report's AVNS in whole picoseconds,
            // the periodic ones its NS lines.
            const std::string kept = dir.file("reports/LAT_" + caseNameOf(entry).substr(4) + "_r"
                                              + std::to_string(run["repetition"].get<int>()) + ".txt");
            const module_host::ReportCheck check =
                module_host::readAndCheckReport(kept, module_host::TestFamily::Latency);
            ASSERT_TRUE(check.ok) << kept << ": " << check.error;
            const std::vector<std::string> average = check.report.valuesOf("AVNS");
            ASSERT_EQ(average.size(), 1u);
            EXPECT_EQ(run["final"].get<long long>(), std::llround(std::stod(average[0]) * 1000));
            const std::vector<std::string> steps = check.report.valuesOf("NS");
            ASSERT_EQ(run["periodic"].size(), steps.size());
            for (size_t i = 0; i < steps.size(); ++i) {
                EXPECT_EQ(run["periodic"][i].get<long long>(), std::llround(std::stod(steps[i]) * 1000));
            }
        }
        const json& aggregate = entry["aggregate"];
        // A load from the first-level cache is above 0.1 ns and below a
        // microsecond, however slow the machine.
        EXPECT_GT(aggregate["median"].get<double>(), 100);
        EXPECT_LT(aggregate["median"].get<double>(), 1000000);
        const std::string row = lineStarting(result.out, caseNameOf(entry) + " ps 2/2 ");
        EXPECT_NE(row, "") << result.out;
        EXPECT_NE(row.find(" ok"), std::string::npos) << row;
    }
    // The 1 MB chain misses the first-level cache that the 4 KB one hits.
    EXPECT_GT(caseNamed(document, "LAT 1M")["aggregate"]["median"].get<double>(),
              caseNamed(document, "LAT 4K")["aggregate"]["median"].get<double>());
    EXPECT_NE(result.out.find("LAT: ps (picoseconds) a load, lower is better"), std::string::npos) << result.out;
    // The module block names the latency program and holds no line of its
    // report: none of the module's ran.
    EXPECT_EQ(document["module"]["latency"], latencyPath());
    EXPECT_FALSE(document["module"].contains("title")) << document["module"].dump();
    // The CSV: LAT with an empty set, ps, each run's final figure.
    std::istringstream csv(readFile(dir.file("r.csv")));
    std::string header;
    std::getline(csv, header);
    EXPECT_EQ(header + "\n", csvExpected);
    int rows = 0;
    for (std::string line; std::getline(csv, line); ++rows) {
        const json& entry = document["cases"][rows / 2];
        const std::string start = "LAT,," + std::to_string(entry["sizeKb"].get<int>()) + ",1,ps,"
                                  + std::to_string(rows % 2 + 1) + ",ok,0,"
                                  + std::to_string(entry["runs"][rows % 2]["final"].get<long long>()) + ",0,";
        EXPECT_EQ(line.substr(0, start.size()), start);
    }
    EXPECT_EQ(rows, 4);
}

std::string resultsFile(double latencyPs, double bandwidth, const std::string& processor = "Same CPU");

// --resume takes an unfinished lat sweep up again, with its latency
// program and no other.
TEST(LatencySweep, ResumedWithItsLatencyProgram)
{
    ScratchDir dir;
    const std::vector<std::string> sweep = {"run", "-t", "lat", "-k", "4K,8K", "-T", "1", "-r", "2"};
    std::vector<std::string> first = sweep;
    first.insert(first.end(), {"--json", "done.json"});
    ASSERT_EQ(runTool({first}, dir).exitCode, 0);
    json unfinished = readJson(dir.file("done.json"));
    unfinished["sweep"]["complete"] = false;
    unfinished["cases"][1]["runs"].erase(1);
    writeFile(dir.file("r.json"), unfinished.dump(2));
    writeLatencyStandIn(dir, latencyReport("NS=1.00\nAVNS=1.00\n"), 0);

    std::vector<std::string> other = sweep;
    other.insert(other.end(), {"--latency", "latency-stand-in.sh", "--resume", "r.json"});
    const ToolResult refused = runTool({other}, dir);
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_EQ(refused.err, "tarne_host: cannot resume r.json: --latency differs (the file's sweep: " + latencyPath()
                               + "; this command line: " + dir.file("latency-stand-in.sh") + ")\n");

    std::vector<std::string> same = sweep;
    same.insert(same.end(), {"--resume", "r.json"});
    const ToolResult resumed = runTool({same}, dir);
    ASSERT_EQ(resumed.exitCode, 0) << resumed.out << resumed.err;
    const json document = readJson(dir.file("r.json"));
    EXPECT_TRUE(document["sweep"]["complete"].get<bool>());
    EXPECT_EQ(caseNamed(document, "LAT 8K")["runs"].size(), 2u);
    EXPECT_GT(caseNamed(document, "LAT 8K")["runs"][1]["final"].get<long long>(), 0);
}

// A LAT case read back has no set; one that names a set is refused in one
// line, as any field out of its range is.
TEST(LatencySweep, ALatencyCaseWithASetIsRefused)
{
    ScratchDir dir;
    json document = json::parse(resultsFile(100000, 5000));
    writeFile(dir.file("good.json"), document.dump());
    document["cases"][0]["set"] = "SSE2";
    writeFile(dir.file("bad.json"), document.dump());
    const ToolResult result = runTool({{"compare", "good.json", "bad.json"}}, dir);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.err, "tarne_host: bad.json: cases/0/set: not null: LAT has no instruction set\n");
}

// A latency sweep under a hypervisor says that its figures hold the
// hypervisor's nested page tables and steal time: on standard error, in the
// JSON warnings and on the report page. A bandwidth sweep does not; on bare
// metal neither does.
TEST(LatencySweep, TheVirtualMachineWarning)
{
    const std::string said = "latency on a virtual machine includes the hypervisor's nested page tables and steal time";
    for (const char* test : {"lat", "ram"}) {
        SCOPED_TRACE(test);
        ScratchDir dir;
        const ToolResult result =
            runTool({{"run", "-t", test, "-s", "sse2", "-k", "4K", "-T", "1", "-r", "1", "--json", "r.json"}}, dir);
        ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
        const json document = readJson(dir.file("r.json"));
        const bool expected = document["fingerprint"]["hypervisor"]["present"] == true && std::string(test) == "lat";
        int inJson = 0;
        for (const json& warning : document["warnings"]) {
            inJson += warning["condition"] == "latency-vm" ? 1 : 0;
        }
        EXPECT_EQ(inJson, expected ? 1 : 0) << document["warnings"].dump();
        EXPECT_EQ(result.err.find("tarne_host: warning: " + said) != std::string::npos, expected) << result.err;
        ASSERT_EQ(runTool({{"report", "r.json", "-o", "r.html"}}, dir).exitCode, 0);
        // The page escapes the apostrophe: the words after it.
        const std::string onPage = "nested page tables and steal time";
        EXPECT_EQ(readFile(dir.file("r.html")).find(onPage) != std::string::npos, expected);
    }
}

struct PlanCase {
    const char* name;
    std::vector<std::string> words; // after run, before -T 1 -r 1 --json r.json
    int exitCode;
    std::vector<std::string> cases; // those run; none when refused
    std::string refusal;            // a part of the one line on standard error
};

TEST(LatencySweep, CasesPlannedAndRefused)
{
    const std::vector<PlanCase> table = {
        {"lat over a range of the RAM sizes", {"-t", "lat", "-k", "4K..16K"}, 0, {"LAT 4K", "LAT 8K", "LAT 16K"}, ""},
        {"lat beside ram: one case a size, no set", {"-t", "ram,lat", "-s", "sse,sse2", "-k", "8K"}, 0,
         {"RAM SSE 8K", "RAM SSE2 8K", "LAT 8K"}, ""},
        {"all is the module's tests, without lat", {"-t", "all", "-s", "sse2", "-k", "4K"}, 0,
         {"CPU SSE2", "CACHE SSE2 4K", "RAM SSE2 4K"}, ""},
        {"a size of no table", {"-t", "lat", "-k", "3K"}, 2, {}, "size \"3K\""},
        {"a size beyond the table", {"-t", "lat", "-k", "2G"}, 2, {}, "size \"2G\""},
        {"copies of a latency", {"-t", "lat", "-k", "4K", "--copies", "1,2"}, 2, {}, "latencies do not add up"},
        {"no latency program", {"-t", "lat", "-k", "4K", "--latency", "missing"}, 2, {}, "no latency program at"},
    };
    for (const PlanCase& plan : table) {
        SCOPED_TRACE(plan.name);
        ScratchDir dir;
        std::vector<std::string> words = {"run"};
        words.insert(words.end(), plan.words.begin(), plan.words.end());
        words.insert(words.end(), {"-T", "1", "-r", "1", "--json", "r.json"});
        const ToolResult result = runTool({words}, dir);
        ASSERT_TRUE(result.ended);
        EXPECT_EQ(result.exitCode, plan.exitCode) << result.out << result.err;
        if (plan.exitCode == 0) {
            EXPECT_EQ(caseNames(readJson(dir.file("r.json"))), plan.cases);
        } else {
            EXPECT_NE(result.err.find(plan.refusal), std::string::npos) << result.err;
            EXPECT_FALSE(std::filesystem::exists(dir.file("r.json")));
        }
    }
}

struct ProbeFailure {
    const char* name;
    std::string report;
    int exitCode;
    const char* outcome;
};

// What the probe says is wrong fails its run, and the sweep, as the
// module's ERR and MEM ERR lines do.
TEST(LatencySweep, ProbeFailuresFailTheRun)
{
    const std::vector<ProbeFailure> table = {
        {"a count check failed", latencyReport("ERR=1\nNS=1.00\nCY=3.00\nAVCY=3.00\nAVNS=1.00\n"), 0,
         "verification-errors"},
        {"no buffer", "MEM ERR=1\n", 1, "memory-error"},
        {"a report out of order", latencyReport("AVNS=1.00\nNS=1.00\n"), 0, "report-rejected"},
    };
    for (const ProbeFailure& failure : table) {
        SCOPED_TRACE(failure.name);
        ScratchDir dir;
        writeLatencyStandIn(dir, failure.report, failure.exitCode);
        const ToolResult result = runTool({{"run", "-t", "lat", "-k", "64K", "-T", "1", "-r", "1", "--latency",
                                            "latency-stand-in.sh", "--json", "r.json"}},
                                          dir);
        ASSERT_TRUE(result.ended);
        EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
        const json entry = caseNamed(readJson(dir.file("r.json")), "LAT 64K");
        EXPECT_EQ(entry["runs"][0]["outcome"], failure.outcome) << entry.dump();
        EXPECT_TRUE(entry["failed"].get<bool>());
    }
}

// --load 1 on a machine of two cores: the probe and one loader on cores of
// their own, the loader started once the probe has built its chain and
// running a second longer; the run's figure the probe's, its load figure
// the loader's, their overlap recorded.
TEST(LatencySweep, LoadedProbeBesideALoader)
{
    ScratchDir dir;
    ToolLaunch launch{{"run", "-t", "lat", "-k", "64K", "--load", "0,1", "--load-size", "64M", "-T", "2", "-r",
                       "1", "--json", "r.json", "--csv", "r.csv"}};
    launch.cpus = "0,1";
    const ToolResult result = runTool(launch, dir);
    ASSERT_TRUE(result.ended);
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    const json document = readJson(dir.file("r.json"));
    EXPECT_EQ(caseNames(document), (std::vector<std::string>{"LAT 64K", "LAT 64K load 1"}));
    const json& alone = caseNamed(document, "LAT 64K");
    EXPECT_EQ(alone["load"], 0);
    EXPECT_TRUE(alone["loadSizeKb"].is_null());
    EXPECT_FALSE(alone.contains("loadMedianMbs"));
    const json& loaded = caseNamed(document, "LAT 64K load 1");
    EXPECT_EQ(loaded["load"], 1);
    EXPECT_EQ(loaded["loadSizeKb"], 65536);
    const json& run = loaded["runs"][0];
    ASSERT_EQ(run["copies"].size(), 2u) << run.dump();
    const json& probe = run["copies"][0];
    const json& loader = run["copies"][1];
    // The run's command line is the probe's; the loader's RAM lines show
    // what it ran.
    EXPECT_EQ(run["commandLine"].get<std::string>().rfind(latencyPath() + " " + marker + " K 64 T 2 F ", 0), 0u)
        << run.dump();
    EXPECT_EQ(loader["megabytes"].size(), 2u) << loader.dump();
    EXPECT_EQ(loader["rw"].size(), 1u) << loader.dump();
    EXPECT_NE(probe["core"], loader["core"]);
    // The run's figure is the probe's; its load figure the loader's.
    EXPECT_EQ(run["final"], probe["final"]);
    ASSERT_TRUE(loader["final"].is_number()) << loader.dump();
    EXPECT_EQ(run["loadMbs"], loader["final"]);
    EXPECT_EQ(loaded["loadMedianMbs"].get<double>(), loader["final"].get<double>());
    // The overlap: the share of the probe's last 2 seconds in which the loader ran.
    const double probeStart = probe["startSeconds"].get<double>();
    const double loaderStart = loader["startSeconds"].get<double>();
    const double probeEnd = probeStart + probe["seconds"].get<double>();
    const double loaderEnd = loaderStart + loader["seconds"].get<double>();
    const double stepsStart = std::max(probeEnd - 2.0, probeStart);
    const double expected =
        std::clamp((std::min(probeEnd, loaderEnd) - std::max(stepsStart, loaderStart)) / (probeEnd - stepsStart), 0.0, 1.0);
    EXPECT_NEAR(run["overlap"].get<double>(), expected, 1e-9);
    // The loader starts after the probe and outlives it: the probe's steps
    // loaded, all but the moment between its chain's end and the loader's start.
    EXPECT_GT(loaderStart, probeStart);
    EXPECT_GT(loaderEnd, probeEnd);
    EXPECT_GT(run["overlap"].get<double>(), 0.9);
    // The table's loaded section and the CSV's last columns.
    char overlap[16];
    std::snprintf(overlap, sizeof overlap, "%.3f", run["overlap"].get<double>());
    EXPECT_EQ(lineStarting(result.out, "LAT 64K load 1 1 64M ").rfind(
                  "LAT 64K load 1 1 64M " + std::to_string(run["final"].get<long long>()) + " "
                      + std::to_string(loader["final"].get<long long>()) + " " + overlap,
                  0),
              0u)
        << result.out;
    const std::string csv = readFile(dir.file("r.csv"));
    const std::string tail = ",1,65536," + std::to_string(loader["final"].get<long long>()) + ",";
    EXPECT_NE(csv.find(tail), std::string::npos) << csv;
}

struct LoadRefusal {
    const char* name;
    std::string cpus;
    std::vector<std::string> words; // after run
    std::string line;               // the one line on standard error
};

TEST(LatencySweep, LoadRefusedBeforeAnyRun)
{
    const std::vector<LoadRefusal> table = {
        {"one core for a probe and a loader", "0", {"-t", "lat", "-k", "64K", "--load", "1"},
         "tarne_host: --load 1: the latency probe and its 1 loaders need 2 cores of their own, and there are only 1 "
         "usable cores on this machine"},
        {"two cores for four loaders", "0,1", {"-t", "lat", "-k", "64K", "--load", "0..4"},
         "tarne_host: --load 4: the latency probe and its 4 loaders need 5 cores of their own, and there are only 2 "
         "usable cores on this machine"},
        {"no lat case to load", "", {"-t", "ram", "-k", "64K", "--load", "1"},
         "tarne_host: --load runs the lat cases under load: add lat to --tests"},
        {"a load size of no table", "", {"-t", "lat", "-k", "64K", "--load", "1", "--load-size", "3M"},
         "tarne_host: --load-size 3M: one size of the RAM table, such as 256M"},
        {"a load size without loaders", "", {"-t", "lat", "-k", "64K", "--load-size", "64M"},
         "tarne_host: --load-size is the loaders' buffer: give their counts with --load"},
        {"a count that is none", "", {"-t", "lat", "-k", "64K", "--load", "x"},
         "tarne_host: load \"x\": counts of loaders from 0 such as 0,1,2,4, or ranges such as 0..4"},
    };
    for (const LoadRefusal& refusal : table) {
        SCOPED_TRACE(refusal.name);
        ScratchDir dir;
        std::vector<std::string> words = {"run"};
        words.insert(words.end(), refusal.words.begin(), refusal.words.end());
        words.insert(words.end(), {"-T", "1", "-r", "1", "--json", "r.json"});
        ToolLaunch launch{words};
        launch.cpus = refusal.cpus;
        const ToolResult result = runTool(launch, dir);
        ASSERT_TRUE(result.ended);
        EXPECT_EQ(result.exitCode, 2) << result.out << result.err;
        EXPECT_EQ(result.err, refusal.line + "\n");
        EXPECT_FALSE(std::filesystem::exists(dir.file("r.json")));
    }
}

// A loader that fails fails the loaded run, as a copy does.
TEST(LatencySweep, AFailedLoaderFailsTheRun)
{
    ScratchDir dir;
    writeStandIn(dir, "RAM", writeReportCommand("MEM ERR=1\n"));
    ToolLaunch launch{{"run", "--module", "stand-in.sh", "-t", "lat", "-k", "64K", "--load", "1", "--load-size",
                       "64M", "-T", "1", "-r", "1", "--json", "r.json"}};
    launch.cpus = "0,1";
    const ToolResult result = runTool(launch, dir);
    ASSERT_TRUE(result.ended);
    EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
    const json document = readJson(dir.file("r.json"));
    const json& run = caseNamed(document, "LAT 64K load 1")["runs"][0];
    EXPECT_EQ(run["outcome"], "memory-error") << run.dump();
    EXPECT_EQ(run["detail"].get<std::string>().rfind("copy 2 (core ", 0), 0u) << run.dump();
    EXPECT_TRUE(run["loadMbs"].is_null());
}

// A results file with one latency case of five runs at the median given,
// and one bandwidth case, as run --json writes them.
std::string resultsFile(double latencyPs, double bandwidth, const std::string& processor)
{
    const auto runs = [](double median) {
        json list = json::array();
        for (int i = 0; i < 5; ++i) {
            list.push_back({{"repetition", i + 1}, {"outcome", "ok"}, {"final", median * (1.0 + 0.002 * (i - 2))}});
        }
        return list;
    };
    const auto entry = [&](const char* test, json set, double median) {
        return json{{"test", test}, {"set", set}, {"sizeKb", 65536}, {"copies", 1}, {"failed", false},
                    {"aggregate", {{"count", 5}, {"median", median}, {"min", median}, {"max", median}}},
                    {"runs", runs(median)}};
    };
    const json document = {
        {"format", "tarne_host results"},
        {"version", 2},
        {"host", "node"},
        {"tarneHost", {{"version", "1.0.0"}, {"commit", "0123456789ab"}}},
        {"caches", json::array()},
        {"sweep", {{"interrupted", false}}},
        {"fingerprint", {{"processor", {{"name", processor}}}, {"cores", {{"logical", 8}}}}},
        {"cases", {entry("LAT", nullptr, latencyPs), entry("RAM", "SSE2", bandwidth)}},
    };
    return document.dump(2);
}

// a.json, b.json and c.json: three machines alike, their latencies a
// per cent apart.
void writeHealthyMachines(const ScratchDir& dir)
{
    writeFile(dir.file("a.json"), resultsFile(100000, 5000));
    writeFile(dir.file("b.json"), resultsFile(101000, 5000));
    writeFile(dir.file("c.json"), resultsFile(99000, 5000));
}

struct Direction {
    const char* name;
    double newLatency; // the old is 100000 ps
    int exitCode;
    std::string row; // compare's line of LAT 64M, squeezed, from its case to its verdict
};

// compare: a latency that rose is the regression, one that fell is none.
TEST(LatencySweep, CompareTakesAHigherLatencyAsSlower)
{
    const std::vector<Direction> table = {
        {"latency 20 % higher", 120000, 1, "LAT 64M ps 100000.0 120000.0 1.200 0.008 1.193-1.207 slower SLOWER"},
        {"latency 20 % lower", 80000, 0, "LAT 64M ps 100000.0 80000.0 0.800 0.008 0.795-0.805 faster"},
    };
    for (const Direction& direction : table) {
        SCOPED_TRACE(direction.name);
        ScratchDir dir;
        writeFile(dir.file("old.json"), resultsFile(100000, 5000));
        writeFile(dir.file("new.json"), resultsFile(direction.newLatency, 5000));
        const ToolResult result = runTool({{"compare", "old.json", "new.json", "--json", "c.json"}}, dir);
        ASSERT_TRUE(result.ended);
        EXPECT_EQ(result.exitCode, direction.exitCode) << result.out << result.err;
        EXPECT_EQ(lineStarting(result.out, "LAT 64M "), direction.row) << result.out;
        const json compared = readJson(dir.file("c.json"));
        EXPECT_EQ(compared["slowdown"].get<bool>(), direction.exitCode == 1) << compared.dump();
    }
}

// fleet: the machine whose latency is 20 % higher is the slow one; the one
// 20 % lower is not.
TEST(LatencySweep, FleetFlagsTheMachineWithTheHigherLatency)
{
    ScratchDir dir;
    writeHealthyMachines(dir);
    writeFile(dir.file("high.json"), resultsFile(120000, 5000));
    writeFile(dir.file("low.json"), resultsFile(80000, 5000));
    const ToolResult result =
        runTool({{"fleet", "a.json", "b.json", "c.json", "high.json", "low.json", "--json", "f.json"}}, dir);
    ASSERT_TRUE(result.ended);
    EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
    // The fleet's median is b's 100000 ps: high is 100000/120000 as a speed.
    EXPECT_EQ(lineStarting(result.out, "high "), "high slow 0.833 lowest in LAT 64M") << result.out;
    EXPECT_EQ(lineStarting(result.out, "low "), "low ok 1.000") << result.out;
    EXPECT_EQ(lineStarting(result.out, "LAT 64M "), "LAT 64M ps 5 100000.0 0.833 high") << result.out;
}

// check: against a reference of healthy machines, a latency 20 % higher is
// unhealthy and named the slower; the reason a health check drains with.
TEST(LatencySweep, CheckCallsAHigherLatencySlower)
{
    ScratchDir dir;
    writeHealthyMachines(dir);
    writeFile(dir.file("high.json"), resultsFile(120000, 5000));
    writeFile(dir.file("same.json"), resultsFile(100500, 5000));
    const ToolResult made = runTool({{"reference", "a.json", "b.json", "c.json", "-o", "ref.json"}}, dir);
    ASSERT_EQ(made.exitCode, 0) << made.out << made.err;
    const ToolResult result = runTool({{"check", "--reference", "ref.json", "high.json", "same.json"}}, dir);
    ASSERT_TRUE(result.ended);
    EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
    EXPECT_EQ(lineStarting(result.out, "high "), "high unhealthy LAT 64M above (1.200, slower)") << result.out;
    EXPECT_EQ(lineStarting(result.out, "same "), "same healthy Same CPU, 8 cores") << result.out;
}

// The report page draws latency on a logarithmic axis: 1, 10 and 100 ns sit
// a decade apart, so a cache's step shows however far memory lies above it
// (on an axis from 0 the first two would share the floor).
TEST(LatencySweep, TheReportDrawsLatencyOnALogAxis)
{
    ScratchDir dir;
    json document = json::parse(resultsFile(100000, 5000));
    const json memory = document["cases"][0];
    document["cases"] = json::array();
    for (const auto& [sizeKb, picoseconds] : std::vector<std::pair<int, double>>{{4, 1000}, {1024, 10000}, {65536, 100000}}) {
        json entry = memory;
        entry["sizeKb"] = sizeKb;
        entry["aggregate"]["median"] = entry["aggregate"]["min"] = entry["aggregate"]["max"] = picoseconds;
        for (json& run : entry["runs"]) {
            run["final"] = picoseconds;
        }
        document["cases"].push_back(entry);
    }
    writeFile(dir.file("r.json"), document.dump());
    const ToolResult result = runTool({{"report", "r.json", "-o", "r.html"}}, dir);
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    const std::string page = readFile(dir.file("r.html"));
    const size_t from = page.find("aria-label=\"LAT");
    ASSERT_NE(from, std::string::npos) << page;
    const std::string chart = page.substr(from, page.find("</svg>", from) - from);
    // The y axis's labels (anchored at their end) and the points' heights.
    std::vector<std::string> ticks;
    const std::string tick = "text-anchor=\"end\" dominant-baseline=\"middle\">";
    for (size_t at = chart.find(tick); at != std::string::npos; at = chart.find(tick, at + 1)) {
        ticks.push_back(chart.substr(at + tick.size(), chart.find('<', at) - at - tick.size()));
    }
    // Two decades: each with its 2 and 5 between.
    EXPECT_EQ(ticks, (std::vector<std::string>{"1000", "2000", "5000", "10000", "20000", "50000", "100000"})) << chart;
    std::vector<double> heights;
    for (size_t at = chart.find("<circle cx=\""); at != std::string::npos; at = chart.find("<circle cx=\"", at + 1)) {
        const size_t cy = chart.find("cy=\"", at) + 4;
        heights.push_back(std::stod(chart.substr(cy, chart.find('"', cy) - cy)));
    }
    ASSERT_EQ(heights.size(), 3u) << chart;
    EXPECT_NEAR(heights[1], (heights[0] + heights[2]) / 2, 1.0) << "10 ns halfway between 1 and 100 ns";
    EXPECT_GT(heights[0] - heights[2], 100.0) << "a decade is drawn tall";
}

} // namespace
} // namespace latency_sweep
