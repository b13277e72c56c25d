// Copies of the module run at once, with no process started: the cores they
// take on machines of several shapes, the counts and cores the command line
// names, the overlap and sum of their recorded runs, the cases memory cannot
// hold, the efficiency against one copy, and compare keeping counts apart.
#include "tests/support/scratch_dir.h"
#include "host_tool/analysis/compare.h"
#include "host_tool/model/copies.h"
#include "host_tool/machine/linux_files.h"
#include "host_tool/sweep/plan.h"
#include "host_tool/pictures/plot.h"
#include "host_tool/sweep/sweep.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using host_tool::CaseResult;
using host_tool::CaseSpec;
using host_tool::CopyRecord;
using host_tool::CorePlace;
using host_tool::InstructionSet;
using host_tool::Outcome;
using host_tool::Topology;

// Logical cores as {core, package, physical core, node}.
Topology topologyOf(const std::vector<CorePlace>& cores)
{
    return Topology{cores};
}

std::vector<int> coreNumbers(const std::vector<CorePlace>& places)
{
    std::vector<int> numbers;
    for (const CorePlace& place : places) {
        numbers.push_back(place.core);
    }
    return numbers;
}

TEST(CoreOrder, PhysicalCoresFirstSpreadOverPackagesAndNodesSiblingsLast)
{
    struct Machine {
        const char* name;
        Topology topology;
        std::vector<int> order;
    };
    const Machine machines[] = {
        {"one package, no SMT", topologyOf({{0, 0, 0, 0}, {1, 0, 1, 0}}), {0, 1}},
        // Linux numbers the siblings of cores 0-3 as 4-7 on most Intel
        // machines...
        {"one package with SMT, siblings numbered after the cores",
         topologyOf({{0, 0, 0, 0}, {1, 0, 1, 0}, {2, 0, 2, 0}, {3, 0, 3, 0},
                     {4, 0, 0, 0}, {5, 0, 1, 0}, {6, 0, 2, 0}, {7, 0, 3, 0}}),
         {0, 1, 2, 3, 4, 5, 6, 7}},
        // ...and next to each other on others: 0 and 1 share a core.
        {"one package with SMT, siblings next to each other",
         topologyOf({{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 1, 0}, {3, 0, 1, 0}, {4, 0, 2, 0}, {5, 0, 2, 0}}),
         {0, 2, 4, 1, 3, 5}},
        // Core numbers repeat in every package: package 1's core 0 is
        // another core than package 0's.
        {"two packages",
         topologyOf({{0, 0, 0, 0}, {1, 0, 1, 0}, {2, 0, 2, 0}, {3, 1, 0, 1}, {4, 1, 1, 1}, {5, 1, 2, 1}}),
         {0, 3, 1, 4, 2, 5}},
        {"two packages with SMT",
         topologyOf({{0, 0, 0, 0}, {1, 0, 1, 0}, {2, 1, 0, 1}, {3, 1, 1, 1},
                     {4, 0, 0, 0}, {5, 0, 1, 0}, {6, 1, 0, 1}, {7, 1, 1, 1}}),
         {0, 2, 1, 3, 4, 6, 5, 7}},
        {"two NUMA nodes in one package",
         topologyOf({{0, 0, 0, 0}, {1, 0, 1, 0}, {2, 0, 2, 1}, {3, 0, 3, 1}}), {0, 2, 1, 3}},
        {"cores 1 and 2 offline (not in the topology)",
         topologyOf({{0, 0, 0, 0}, {3, 0, 3, 0}, {4, 0, 0, 0}, {7, 0, 3, 0}}), {0, 3, 4, 7}},
        {"nothing known but the numbers", topologyOf({{2, -1, -1, -1}, {0, -1, -1, -1}, {1, -1, -1, -1}}), {0, 1, 2}},
        {"no cores", topologyOf({}), {}},
    };
    for (const Machine& machine : machines) {
        SCOPED_TRACE(machine.name);
        EXPECT_EQ(coreNumbers(host_tool::defaultCoreOrder(machine.topology)), machine.order);
    }
}

void writeTree(const ScratchDir& dir, const std::vector<std::pair<std::string, std::string>>& files)
{
    for (const auto& file : files) {
        const std::filesystem::path path = dir.path() + file.first;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << file.second << "\n";
    }
}

// Two packages of two cores, a core each per node; core 1 offline.
TEST(CoreOrder, SysfsGivesPackageCoreAndNodeOfTheOnlineCores)
{
    ScratchDir root;
    const std::string cpu = "/sys/devices/system/cpu/";
    writeTree(root, {{cpu + "online", "0,2-3"},
                     {cpu + "cpu0/topology/physical_package_id", "0"}, {cpu + "cpu0/topology/core_id", "0"},
                     {cpu + "cpu1/topology/physical_package_id", "0"}, {cpu + "cpu1/topology/core_id", "1"},
                     {cpu + "cpu2/topology/physical_package_id", "1"}, {cpu + "cpu2/topology/core_id", "0"},
                     {cpu + "cpu3/topology/physical_package_id", "1"}, {cpu + "cpu3/topology/core_id", "4"},
                     {"/sys/devices/system/node/online", "0-1"},
                     {"/sys/devices/system/node/node0/cpulist", "0-1"},
                     {"/sys/devices/system/node/node1/cpulist", "2-3"}});
    const Topology topology = host_tool::topologyFromFiles(root.path());
    ASSERT_EQ(topology.cores.size(), 3u);
    const int expected[3][4] = {{0, 0, 0, 0}, {2, 1, 0, 1}, {3, 1, 4, 1}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(topology.cores[i].core, expected[i][0]);
        EXPECT_EQ(topology.cores[i].package, expected[i][1]);
        EXPECT_EQ(topology.cores[i].physicalCore, expected[i][2]);
        EXPECT_EQ(topology.cores[i].node, expected[i][3]);
    }
    EXPECT_EQ(coreNumbers(host_tool::defaultCoreOrder(topology)), (std::vector<int>{0, 2, 3}));
    // Without node folders the node is unknown, not guessed.
    std::filesystem::remove_all(root.path() + "/sys/devices/system/node");
    EXPECT_EQ(host_tool::topologyFromFiles(root.path()).cores[1].node, -1);
}

const Topology fourCoresWithSiblings =
    topologyOf({{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 1, 0}, {3, 0, 1, 0}});

TEST(Copies, CountsAndCoresFromTheCommandLine)
{
    struct Asked {
        std::vector<std::string> copies;
        std::vector<std::string> cores;
        int core;
        std::vector<int> counts;   // empty: refused
        std::vector<int> order;    // the cores copies take
        std::string error;
    };
    const Asked asked[] = {
        {{"1"}, {}, -1, {1}, {}, ""},
        {{"1", "2"}, {}, -1, {1, 2}, {0, 2, 1, 3}, ""},
        {{"4", "1", "2", "2"}, {}, -1, {1, 2, 4}, {0, 2, 1, 3}, ""},
        {{"1..3"}, {}, -1, {1, 2, 3}, {0, 2, 1, 3}, ""},
        {{"all"}, {}, -1, {4}, {0, 2, 1, 3}, ""},
        {{"1"}, {}, 3, {1}, {3}, ""},
        {{"1", "2"}, {"3", "1"}, -1, {1, 2}, {3, 1}, ""},
        {{"all"}, {"1..2"}, -1, {2}, {1, 2}, ""},
        {{"5"}, {}, -1, {}, {},
         "--copies 5: there are only 4 usable cores on this machine, and every copy needs one of its own"},
        {{"1..8"}, {}, -1, {}, {},
         "--copies 8: there are only 4 usable cores on this machine, and every copy needs one of its own"},
        {{"3"}, {"0", "1"}, -1, {}, {}, "--copies 3: there are only 2 cores in --cores, and every copy needs one of its own"},
        {{"0"}, {}, -1, {}, {}, "copies \"0\": counts from 1 such as 1,2,4, ranges such as 1..8, or all"},
        {{"two"}, {}, -1, {}, {}, "copies \"two\": counts from 1 such as 1,2,4, ranges such as 1..8, or all"},
        {{"3..2"}, {}, -1, {}, {}, "copies \"3..2\": counts from 1 such as 1,2,4, ranges such as 1..8, or all"},
        {{"2"}, {}, 1, {}, {}, "--core pins a single copy: name the cores of 2 copies with --cores"},
        {{"1"}, {"0"}, 1, {}, {}, "--core and --cores both name cores: --core pins one copy, --cores the cores of several"},
        {{"2"}, {"0", "9"}, -1, {}, {}, "core 9 (--cores) is not one this process may run on (4 usable cores)"},
        {{"2"}, {"0..1", "1"}, -1, {}, {}, "core 1 is named twice in --cores: every copy needs a core of its own"},
        {{"2"}, {"-1"}, -1, {}, {}, "core \"-1\": cores are numbers from 0, ranges read FROM..TO"},
    };
    for (const Asked& a : asked) {
        SCOPED_TRACE(testing::PrintToString(a.copies) + " cores " + testing::PrintToString(a.cores) + " core "
                     + std::to_string(a.core));
        host_tool::RunSettings settings;
        settings.copies = a.copies;
        settings.cores = a.cores;
        settings.core = a.core;
        std::string error;
        const bool planned = host_tool::planCopies(settings, fourCoresWithSiblings, error);
        EXPECT_EQ(planned, !a.counts.empty()) << error;
        EXPECT_EQ(error, a.error);
        if (planned) {
            EXPECT_EQ(settings.copyCounts, a.counts);
            EXPECT_EQ(coreNumbers(settings.coreOrder), a.order);
        }
    }
}

// Every case with every count, the counts of a case right after each other.
TEST(Copies, EveryCaseRunsWithEveryCount)
{
    host_tool::RunSettings settings;
    settings.tests = {"cpu", "ram"};
    settings.sets = {"sse2"};
    settings.sizes = {"4K", "1G"};
    settings.copyCounts = {1, 2};
    std::vector<CaseSpec> cases;
    std::string error;
    ASSERT_TRUE(host_tool::planRun(settings, nullptr, cases, error)) << error;
    std::vector<std::string> names;
    for (const CaseSpec& spec : cases) {
        names.push_back(host_tool::caseName(spec));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"CPU SSE2", "CPU SSE2 x2", "RAM SSE2 4K", "RAM SSE2 4K x2",
                                               "RAM SSE2 1G", "RAM SSE2 1G x2"}));
}

// Each copy of a run its own core from the order, folder and kept report.
TEST(Copies, EachCopyIsGivenItsCoreFolderAndReport)
{
    host_tool::RunSettings settings;
    settings.scratchFolder = "/tmp/scratch";
    settings.reportsDirectory = "kept";
    settings.coreOrder = {{3, 1, 0, 1}, {1, 0, 1, 0}, {2, 0, 2, 0}};
    const host_tool::RunSetup setup =
        host_tool::runSetupFor(settings, {host_tool::Test::Ram, InstructionSet::Sse2, 64, 2}, 4);
    ASSERT_EQ(setup.copies.size(), 2u);
    EXPECT_EQ(setup.copies[0].place.core, 3);
    EXPECT_EQ(setup.copies[0].place.package, 1);
    EXPECT_EQ(setup.copies[1].place.core, 1);
    EXPECT_EQ(setup.copies[0].folder, "/tmp/scratch/run-c1");
    EXPECT_EQ(setup.copies[1].folder, "/tmp/scratch/run-c2");
    EXPECT_EQ(setup.copies[0].keptReportPath, "kept/RAM_SSE2_64K_x2_r4_c1.txt");
    EXPECT_EQ(setup.copies[1].keptReportPath, "kept/RAM_SSE2_64K_x2_r4_c2.txt");
    // One copy of a sweep with several counts takes the first core.
    const host_tool::RunSetup single =
        host_tool::runSetupFor(settings, {host_tool::Test::Cpu, InstructionSet::Sse2, 0, 1}, 1);
    ASSERT_EQ(single.copies.size(), 1u);
    EXPECT_EQ(single.copies[0].place.core, 3);
    EXPECT_EQ(single.copies[0].folder, "/tmp/scratch/run");
    EXPECT_EQ(single.copies[0].keptReportPath, "kept/CPU_SSE2_r1.txt");
}

CopyRecord copyOf(int core, double start, double seconds, Outcome outcome, long long figure)
{
    CopyRecord copy;
    copy.place.core = core;
    copy.startOffset = start;
    copy.run.seconds = seconds;
    copy.run.ended = true;
    copy.run.outcome = outcome;
    if (outcome == Outcome::Ok || outcome == Outcome::VerificationErrors) {
        copy.run.finalFigure = figure;
    }
    copy.run.periodic = {figure - 1};
    return copy;
}

TEST(Copies, OverlapIsTheShareOfTheLongestCopysTimeWhenAllRan)
{
    struct Times {
        const char* name;
        std::vector<CopyRecord> copies;
        double overlap;
    };
    const Times times[] = {
        {"one copy", {copyOf(0, 0, 10, Outcome::Ok, 1)}, 1.0},
        {"together", {copyOf(0, 0, 10, Outcome::Ok, 1), copyOf(1, 0, 10, Outcome::Ok, 1)}, 1.0},
        {"the second half a second late", {copyOf(0, 0, 10, Outcome::Ok, 1), copyOf(1, 0.5, 10, Outcome::Ok, 1)}, 0.95},
        {"the second ends early", {copyOf(0, 0, 10, Outcome::Ok, 1), copyOf(1, 0, 8, Outcome::Ok, 1)}, 0.8},
        // Every copy counts, not only the first two.
        {"the third starts late", {copyOf(0, 0, 10, Outcome::Ok, 1), copyOf(1, 0, 10, Outcome::Ok, 1),
                                   copyOf(2, 2, 10, Outcome::Ok, 1)}, 0.8},
        {"the third ends early", {copyOf(0, 0, 10, Outcome::Ok, 1), copyOf(1, 0, 10, Outcome::Ok, 1),
                                  copyOf(2, 0, 7, Outcome::Ok, 1)}, 0.7},
        {"one after the other", {copyOf(0, 0, 4, Outcome::Ok, 1), copyOf(1, 5, 4, Outcome::Ok, 1)}, 0.0},
    };
    for (const Times& t : times) {
        SCOPED_TRACE(t.name);
        EXPECT_NEAR(host_tool::overlapOf(t.copies), t.overlap, 1e-12);
        EXPECT_NEAR(host_tool::combineCopies(t.copies).overlap, t.overlap, 1e-12);
    }
}

// A loaded LAT run: the probe's figure is the run's, the loaders' sum its
// load figure, and its overlap the share of the probe's last seconds (its
// steps) during which every loader ran.
TEST(Copies, ALoadedRunIsTheProbesFigureBesideItsLoadersSum)
{
    struct Loaded {
        const char* name;
        std::vector<CopyRecord> copies; // the probe first
        double overlap;
        std::optional<long long> load;
    };
    const Loaded runs[] = {
        {"loaders through the probe's steps", {copyOf(0, 0, 10, Outcome::Ok, 150000), copyOf(1, 7.9, 3, Outcome::Ok, 20000),
                                                copyOf(2, 7.9, 3, Outcome::Ok, 21000)}, 1.0, 41000},
        {"a loader late into the steps", {copyOf(0, 0, 10, Outcome::Ok, 150000), copyOf(1, 8.5, 3, Outcome::Ok, 20000)},
         0.75, 20000},
        {"a loader ended before the probe", {copyOf(0, 0, 10, Outcome::Ok, 150000), copyOf(1, 7.9, 1.6, Outcome::Ok, 20000)},
         0.75, 20000},
        {"a loader without a figure", {copyOf(0, 0, 10, Outcome::Ok, 150000), copyOf(1, 7.9, 3, Outcome::Ok, 20000),
                                       copyOf(2, 7.9, 3, Outcome::Failed, 0)}, 1.0, std::nullopt},
    };
    for (const Loaded& loaded : runs) {
        SCOPED_TRACE(loaded.name);
        const host_tool::RunRecord run = host_tool::combineLoadedRun(loaded.copies, 2);
        EXPECT_EQ(run.finalFigure, 150000);
        EXPECT_EQ(run.periodic, std::vector<long long>{149999});
        EXPECT_EQ(run.loadFigure, loaded.load);
        EXPECT_NEAR(run.overlap, loaded.overlap, 1e-12);
        EXPECT_EQ(run.copies.size(), loaded.copies.size());
    }
}

TEST(Copies, TheRunsFigureIsTheSumOfEveryCopysFinalFigure)
{
    const host_tool::RunRecord run = host_tool::combineCopies(
        {copyOf(0, 0, 10, Outcome::Ok, 7000), copyOf(2, 0.01, 10.5, Outcome::Ok, 6500), copyOf(1, 0.02, 10.2, Outcome::Ok, 6900)});
    EXPECT_EQ(run.outcome, Outcome::Ok);
    EXPECT_EQ(run.finalFigure, 20400);
    EXPECT_NEAR(run.seconds, 10.51, 1e-12);
    ASSERT_EQ(run.copies.size(), 3u);
    EXPECT_EQ(run.copies[1].place.core, 2);
    EXPECT_EQ(run.copies[1].run.finalFigure, 6500);
    EXPECT_EQ(run.copies[1].run.periodic, std::vector<long long>{6499});

    // One copy: its own run, figures and all.
    const host_tool::RunRecord single = host_tool::combineCopies({copyOf(3, 0, 10, Outcome::Ok, 7000)});
    EXPECT_EQ(single.finalFigure, 7000);
    EXPECT_EQ(single.periodic, std::vector<long long>{6999});
    ASSERT_EQ(single.copies.size(), 1u);
    EXPECT_EQ(single.copies[0].place.core, 3);
}

TEST(Copies, ACopyThatFailsFailsTheRunNamedWithItsCore)
{
    struct Ending {
        const char* name;
        std::vector<CopyRecord> copies;
        Outcome outcome;
        std::string detail;
        std::optional<long long> finalFigure;
    };
    CopyRecord memory = copyOf(1, 0.01, 0.2, Outcome::MemoryError, 0);
    memory.run.detail = "MEM ERR=1: the working buffer could not be allocated";
    CopyRecord stopped = copyOf(0, 0, 0.7, Outcome::Interrupted, 0);
    stopped.run.detail = "stopped: copy 2 (core 1) failed";
    CopyRecord errors = copyOf(1, 0.01, 10, Outcome::VerificationErrors, 6000);
    errors.run.detail = "2 ERR=1 line(s)";
    errors.run.errLines = {14, 15};
    CopyRecord hung = copyOf(0, 0, 70, Outcome::Hung, 0);
    hung.run.detail = "still running after 70 s, stopped";
    CopyRecord rejected = copyOf(1, 0, 3, Outcome::ReportRejected, 0);
    rejected.run.detail = "line 3: bad";
    CopyRecord sweepStopped = copyOf(1, 0, 3, Outcome::Interrupted, 0);
    sweepStopped.run.detail = "stopped with the sweep";
    const Ending endings[] = {
        {"memory error, the other stopped", {stopped, memory}, Outcome::MemoryError,
         "copy 2 (core 1): MEM ERR=1: the working buffer could not be allocated", std::nullopt},
        {"ERR lines in one copy: both figures kept", {copyOf(0, 0, 10, Outcome::Ok, 7000), errors},
         Outcome::VerificationErrors, "copy 2 (core 1): 2 ERR=1 line(s)", 13000},
        // The one that failed first names the run.
        {"rejected before the other hung", {hung, rejected}, Outcome::ReportRejected, "copy 2 (core 1): line 3: bad",
         std::nullopt},
        {"the sweep stopped them", {copyOf(0, 0, 3, Outcome::Interrupted, 0), sweepStopped}, Outcome::Interrupted,
         "stopped with the sweep", std::nullopt},
    };
    for (const Ending& e : endings) {
        SCOPED_TRACE(e.name);
        const host_tool::RunRecord run = host_tool::combineCopies(e.copies);
        EXPECT_EQ(run.outcome, e.outcome);
        EXPECT_EQ(run.detail, e.detail);
        EXPECT_EQ(run.finalFigure, e.finalFigure);
    }
    // The ERR lines of every copy count on the case.
    const host_tool::RunRecord withErrors = host_tool::combineCopies({errors, copyOf(0, 0, 10, Outcome::Ok, 7000)});
    EXPECT_EQ(host_tool::errLineCount(withErrors), 2);
}

CaseResult caseWith(const CaseSpec& spec, double median, std::vector<double> overlaps = {1.0})
{
    CaseResult result;
    result.spec = spec;
    result.aggregate.count = 1;
    result.aggregate.median = median;
    for (double overlap : overlaps) {
        host_tool::RunRecord run;
        run.finalFigure = static_cast<long long>(median);
        run.overlap = overlap;
        result.runs.push_back(run);
    }
    return result;
}

TEST(Copies, EfficiencyIsTheAggregateOverCountTimesOneCopy)
{
    const CaseSpec one{host_tool::Test::Ram, InstructionSet::Sse2, 16384, 1};
    const CaseSpec two{host_tool::Test::Ram, InstructionSet::Sse2, 16384, 2};
    const CaseSpec four{host_tool::Test::Ram, InstructionSet::Sse2, 16384, 4};
    const CaseSpec otherSizeTwo{host_tool::Test::Ram, InstructionSet::Sse2, 4, 2};
    const std::vector<CaseResult> cases = {caseWith(one, 8000), caseWith(two, 12000), caseWith(four, 16000),
                                           caseWith(otherSizeTwo, 90000)};
    EXPECT_DOUBLE_EQ(*host_tool::scalingEfficiency(cases, cases[0]), 1.0);
    EXPECT_DOUBLE_EQ(*host_tool::scalingEfficiency(cases, cases[1]), 0.75);
    EXPECT_DOUBLE_EQ(*host_tool::scalingEfficiency(cases, cases[2]), 0.5);
    // No one-copy run of that size: no efficiency.
    EXPECT_FALSE(host_tool::scalingEfficiency(cases, cases[3]).has_value());
    CaseResult noFigure = caseWith(one, 0);
    noFigure.aggregate.count = 0;
    noFigure.aggregate.median.reset();
    EXPECT_FALSE(host_tool::scalingEfficiency({noFigure, cases[1]}, cases[1]).has_value());

    EXPECT_EQ(host_tool::lowOverlapRuns(caseWith(two, 1, {1.0, 0.95, 0.949, 0.2})), 2);
}

TEST(Copies, CasesWhoseBuffersDoNotFitAreSkipped)
{
    const long long twoGiB = 2 * 1024 * 1024;
    std::vector<CaseSpec> cases = {{host_tool::Test::Cpu, InstructionSet::Sse2, 0, 2},
                                   {host_tool::Test::Ram, InstructionSet::Sse2, 1048576, 1},
                                   {host_tool::Test::Ram, InstructionSet::Sse2, 1048576, 2},
                                   {host_tool::Test::Cache, InstructionSet::Sse, 4096, 2}};
    std::vector<host_tool::SkippedCase> skipped;
    host_tool::skipCasesBeyondMemory(cases, twoGiB, skipped);
    ASSERT_EQ(cases.size(), 3u);
    EXPECT_EQ(host_tool::caseName(cases[1]), "RAM SSE2 1G");
    ASSERT_EQ(skipped.size(), 1u);
    EXPECT_EQ(host_tool::caseName(skipped[0].spec), "RAM SSE2 1G x2");
    EXPECT_EQ(skipped[0].neededKb, 2 * (1048576 + 16384));
    EXPECT_EQ(skipped[0].availableKb, twoGiB);

    // At the edge: nine tenths of what is available.
    const CaseSpec oneGiB{host_tool::Test::Ram, InstructionSet::Sse2, 1048576, 1};
    for (const auto& edge : {std::make_pair(host_tool::memoryNeededKb(oneGiB) * 10 / 9 + 1, true),
                             std::make_pair(host_tool::memoryNeededKb(oneGiB) * 10 / 9 - 1, false)}) {
        std::vector<CaseSpec> single = {oneGiB};
        skipped.clear();
        host_tool::skipCasesBeyondMemory(single, edge.first, skipped);
        EXPECT_EQ(single.size(), edge.second ? 1u : 0u) << edge.first;
    }
}

host_tool::ResultsFile fileOf(const char* path, std::vector<std::pair<int, double>> countsAndMedians)
{
    host_tool::ResultsFile file;
    file.path = path;
    for (const auto& entry : countsAndMedians) {
        host_tool::CaseSummary summary;
        summary.spec = {host_tool::Test::Ram, InstructionSet::Sse2, 16384, entry.first};
        summary.median = summary.min = summary.max = entry.second;
        summary.figures = {entry.second};
        file.cases.push_back(summary);
    }
    return file;
}

TEST(Copies, CompareMatchesCasesByTheirCopies)
{
    const host_tool::Comparison comparison = host_tool::compareResults(
        fileOf("old.json", {{1, 8000}, {2, 15000}}), fileOf("new.json", {{2, 15000}, {1, 8000}, {4, 20000}}), 5);
    ASSERT_EQ(comparison.cases.size(), 3u);
    for (const host_tool::CaseComparison& c : comparison.cases) {
        SCOPED_TRACE(host_tool::caseName(c.spec));
        if (c.spec.copies == 4) {
            EXPECT_FALSE(c.inOld);
            EXPECT_TRUE(c.inNew);
        } else {
            EXPECT_TRUE(c.inOld && c.inNew);
            ASSERT_TRUE(c.ratio.has_value());
            EXPECT_DOUBLE_EQ(*c.ratio, 1.0);
        }
    }
    EXPECT_FALSE(comparison.slowdown);
    EXPECT_NE(comparison.table.find("RAM SSE2 16M x2"), std::string::npos) << comparison.table;
}

host_tool::CaseSummary summaryOf(const CaseSpec& spec, double median)
{
    host_tool::CaseSummary summary;
    summary.spec = spec;
    summary.median = median;
    summary.min = median - 1;
    summary.max = median + 1;
    return summary;
}

// The scaling panel: a curve per case that ran with several copies, its
// points by count, its ideal line from the one-copy median.
TEST(Copies, ScalingCurvesOfThePicture)
{
    host_tool::ResultsFile file;
    const CaseSpec ram16M{host_tool::Test::Ram, InstructionSet::Sse2, 16384, 1};
    CaseSpec ram16Mx4 = ram16M;
    ram16Mx4.copies = 4;
    CaseSpec ram16Mx2 = ram16M;
    ram16Mx2.copies = 2;
    CaseSpec cpuX2{host_tool::Test::Cpu, InstructionSet::Sse, 0, 2};
    file.cases = {summaryOf(ram16M, 9000), summaryOf(ram16Mx4, 14000), summaryOf(ram16Mx2, 12000),
                  summaryOf({host_tool::Test::Ram, InstructionSet::Sse2, 4, 1}, 60000), summaryOf(cpuX2, 11000)};
    const std::vector<host_tool::ScalingCurve> curves = host_tool::scalingCurves({file}, {"r"});
    ASSERT_EQ(curves.size(), 2u); // RAM SSE2 4K ran with one copy only
    EXPECT_EQ(curves[0].title, "RAM SSE2 16M");
    ASSERT_EQ(curves[0].points.size(), 3u);
    EXPECT_EQ(curves[0].points[0].copies, 1);
    EXPECT_EQ(curves[0].points[1].copies, 2);
    EXPECT_EQ(curves[0].points[1].median, 12000);
    EXPECT_EQ(curves[0].points[2].copies, 4);
    ASSERT_TRUE(curves[0].single.has_value());
    EXPECT_EQ(*curves[0].single, 9000);
    EXPECT_EQ(curves[0].test, host_tool::Test::Ram);
    EXPECT_EQ(curves[1].title, "CPU SSE");
    EXPECT_EQ(curves[1].test, host_tool::Test::Cpu);
    EXPECT_FALSE(curves[1].single.has_value());
    // Two files: each its own curves, named by file.
    EXPECT_EQ(host_tool::scalingCurves({file, file}, {"a", "b"})[2].title, "RAM SSE2 16M b");
}

} // namespace
