// Size words, the plan of cases and what each planned run is given.
#include "host_tool/sweep/plan.h"
#include "host_tool/sweep/sweep.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using host_tool::CaseSpec;
using host_tool::InstructionSet;

struct SizeWords {
    std::vector<std::string> words;
    bool parsed;
    bool everySize;
    std::vector<int> sizesKb; // sorted, no repeats
};

TEST(SizeWords, SizesRangesAndAllInKilobytes)
{
    const SizeWords cases[] = {
        {{"64K"}, true, false, {64}},
        {{"4"}, true, false, {4}},         // bare: KB
        {{"4KB"}, true, false, {4}},
        {{"1M"}, true, false, {1024}},
        {{"1mb"}, true, false, {1024}},    // any letter case
        {{"1G"}, true, false, {1048576}},
        {{"1gb"}, true, false, {1048576}},
        {{"4K..16K"}, true, false, {4, 8, 16}},
        {{"512K..2M"}, true, false, {512, 1024, 2048}},
        {{"1G..1G"}, true, false, {1048576}},
        {{"16K", "4K", "16K", "8K..16K"}, true, false, {4, 8, 16}},
        {{"all"}, true, true, {}},
        {{"ALL", "64K"}, true, true, {64}},
        {{"5K"}, false, false, {}},        // not a power of two
        {{"2K"}, false, false, {}},        // below the tables
        {{"2G"}, false, false, {}},        // beyond them
        {{"0"}, false, false, {}},
        {{"1M..4K"}, false, false, {}},    // upside down
        {{"4K.."}, false, false, {}},
        {{"..4K"}, false, false, {}},
        {{""}, false, false, {}},
        {{"K"}, false, false, {}},
        {{"-4K"}, false, false, {}},
        {{"4X"}, false, false, {}},
        {{"4 K"}, false, false, {}},
        {{"99999999999999999999"}, false, false, {}},
        {{"4K", "oops"}, false, false, {}},
    };
    for (const SizeWords& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        host_tool::SizeRequest request;
        std::string error;
        ASSERT_EQ(host_tool::parseSizeWords(c.words, request, error), c.parsed) << error;
        if (!c.parsed) {
            EXPECT_NE(error.find("sizes are powers of two from 4K to 1G"), std::string::npos) << error;
            continue;
        }
        EXPECT_EQ(request.everySize, c.everySize);
        EXPECT_EQ(request.sizesKb, c.sizesKb);
    }
}

struct Labels {
    CaseSpec spec;
    const char* label;
    const char* name;
    const char* kept; // repetition 2
};

TEST(Cases, SizeLabelsCaseNamesAndKeptReportNames)
{
    const Labels cases[] = {
        {{host_tool::Test::Cpu, InstructionSet::Sse, 0}, "0K", "CPU SSE", "CPU_SSE_r2.txt"},
        {{host_tool::Test::Cpu, InstructionSet::Amd3dnow, 0}, "0K", "CPU 3DNow", "CPU_3DNOW_r2.txt"},
        {{host_tool::Test::Cache, InstructionSet::Sse2, 4}, "4K", "CACHE SSE2 4K", "CACHE_SSE2_4K_r2.txt"},
        {{host_tool::Test::Cache, InstructionSet::Sse, 512}, "512K", "CACHE SSE 512K", "CACHE_SSE_512K_r2.txt"},
        {{host_tool::Test::Ram, InstructionSet::Sse2, 1024}, "1M", "RAM SSE2 1M", "RAM_SSE2_1M_r2.txt"},
        {{host_tool::Test::Ram, InstructionSet::Sse, 4096}, "4M", "RAM SSE 4M", "RAM_SSE_4M_r2.txt"},
        {{host_tool::Test::Ram, InstructionSet::Amd3dnow, 1048576}, "1G", "RAM 3DNow 1G", "RAM_3DNOW_1G_r2.txt"},
    };
    for (const Labels& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(host_tool::sizeLabel(c.spec.sizeKb), c.label);
        EXPECT_EQ(host_tool::caseName(c.spec), c.name);
        EXPECT_EQ(host_tool::keptReportName(c.spec, 2), c.kept);
    }
}

// A probe of the sets "all" means, as the module would answer it.
host_tool::SetProbe acceptedSetsAre(std::vector<InstructionSet> sets, bool answers = true)
{
    return [sets, answers](std::vector<InstructionSet>& accepted, std::string& error) {
        accepted = sets;
        if (!answers) {
            error = "the module answered neither way";
        }
        return answers;
    };
}

struct Plan {
    const char* name;
    std::vector<std::string> tests;
    std::vector<std::string> sets;
    std::vector<std::string> sizes;
    host_tool::SetProbe probe;
    std::vector<std::string> cases; // by name, in plan order; empty: refused
    const char* error;              // part of the message when refused
};

TEST(Plan, CasesInPlanOrderOrWhyNot)
{
    const auto sseAndSse2 = acceptedSetsAre({InstructionSet::Sse, InstructionSet::Sse2});
    const std::vector<std::string> every = {"all"};
    const Plan plans[] = {
        {"one of each", {"cpu"}, {"sse"}, every, sseAndSse2, {"CPU SSE"}, ""},
        {"tests and sets in their order, not the words'", {"ram", "cpu"}, {"sse2", "sse"}, {"4K", "64K"}, sseAndSse2,
         {"CPU SSE", "CPU SSE2", "RAM SSE 4K", "RAM SSE 64K", "RAM SSE2 4K", "RAM SSE2 64K"}, ""},
        {"words in any case", {"CACHE"}, {"3DNow"}, {"8k"}, sseAndSse2, {"CACHE 3DNow 8K"}, ""},
        {"each test takes the sizes of its table", {"cache", "ram"}, {"sse"}, {"2M..8M"}, sseAndSse2,
         {"CACHE SSE 2M", "CACHE SSE 4M", "RAM SSE 2M", "RAM SSE 4M", "RAM SSE 8M"}, ""},
        {"every size of the CACHE table", {"cache"}, {"sse"}, every, sseAndSse2,
         {"CACHE SSE 4K", "CACHE SSE 8K", "CACHE SSE 16K", "CACHE SSE 32K", "CACHE SSE 64K", "CACHE SSE 128K",
          "CACHE SSE 256K", "CACHE SSE 512K", "CACHE SSE 1M", "CACHE SSE 2M", "CACHE SSE 4M"}, ""},
        {"CPU takes no size", {"cpu"}, {"sse"}, {"1G"}, sseAndSse2, {"CPU SSE"}, ""},
        {"all sets: those the module accepts", {"cpu"}, every, every, sseAndSse2, {"CPU SSE", "CPU SSE2"}, ""},
        {"all tests", every, {"sse2"}, {"64K"}, sseAndSse2, {"CPU SSE2", "CACHE SSE2 64K", "RAM SSE2 64K"}, ""},
        {"a size in no table of the test", {"cache"}, {"sse"}, {"8M"}, sseAndSse2, {},
         "none of the sizes given lies in the CACHE table (4K..4M)"},
        {"a size in no table of the tests chosen", {"cache"}, {"sse"}, {"4K", "8M"}, sseAndSse2, {},
         "size 8M lies in the table of none of the tests chosen (CACHE 4K..4M, RAM 4K..1G)"},
        {"a size word that names no size", {"ram"}, {"sse"}, {"3K"}, sseAndSse2, {}, "size \"3K\""},
        {"the module accepts no set", {"cpu"}, every, every, acceptedSetsAre({}), {},
         "the module refused every instruction set; is HOSTRUN its marker word?"},
        {"the module answers neither way", {"cpu"}, every, every, acceptedSetsAre({}, false), {},
         "the module answered neither way"},
    };
    for (const Plan& plan : plans) {
        SCOPED_TRACE(plan.name);
        host_tool::RunSettings settings;
        settings.tests = plan.tests;
        settings.sets = plan.sets;
        settings.sizes = plan.sizes;
        settings.marker = "HOSTRUN";
        std::vector<CaseSpec> cases;
        std::string error;
        const bool planned = host_tool::planRun(settings, plan.probe, cases, error);
        ASSERT_EQ(planned, !plan.cases.empty()) << error;
        if (!planned) {
            EXPECT_NE(error.find(plan.error), std::string::npos) << error;
            continue;
        }
        std::vector<std::string> names;
        for (const CaseSpec& spec : cases) {
            names.push_back(host_tool::caseName(spec));
        }
        EXPECT_EQ(names, plan.cases);
    }
}

// The settings reach each run once, with its own kept report.
TEST(Plan, EachRunIsGivenTheSettingsAndItsKeptReport)
{
    host_tool::RunSettings settings;
    settings.modulePath = "/opt/tarne/tarne_mark";
    settings.marker = "QWERTYU";
    settings.seconds = 7;
    settings.grace = 12.5;
    settings.core = 3;
    settings.scratchFolder = "/tmp/scratch";
    settings.reportsDirectory = "kept";
    const CaseSpec ram{host_tool::Test::Ram, InstructionSet::Sse2, 64};

    const host_tool::RunSetup setup = host_tool::runSetupFor(settings, ram, 3);
    EXPECT_EQ(setup.copies.at(0).program, "/opt/tarne/tarne_mark");
    EXPECT_EQ(setup.marker, "QWERTYU");
    EXPECT_EQ(setup.seconds, 7);
    EXPECT_EQ(setup.grace, 12.5);
    ASSERT_EQ(setup.copies.size(), 1u);
    EXPECT_EQ(setup.copies[0].place.core, 3);
    EXPECT_EQ(setup.copies[0].folder, "/tmp/scratch/run");
    EXPECT_EQ(setup.copies[0].keptReportPath, "kept/RAM_SSE2_64K_r3.txt");

    settings.reportsDirectory.clear();
    EXPECT_EQ(host_tool::runSetupFor(settings, ram, 1).copies.at(0).keptReportPath, "");
}

} // namespace
