// The result files: CSV fields quoted where they must be, JSON that reads
// back as written, and a version 1 file written by an earlier tarne_host
// that still loads.
#include "host_tool/stats/aggregate.h"
#include "host_tool/model/copies.h"
#include "host_tool/export/results_csv.h"
#include "host_tool/export/results_json.h"

#include "tests/support/source_tree.h"

#include <gtest/gtest.h>


#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace {

using host_tool::CaseResult;
using host_tool::CaseSpec;
using host_tool::InstructionSet;
using host_tool::Outcome;
using host_tool::RunRecord;
using json = nlohmann::ordered_json;

RunRecord finishedRun(int repetition, long long figure, double seconds)
{
    RunRecord run;
    run.repetition = repetition;
    run.ended = true;
    run.outcome = Outcome::Ok;
    run.finalFigure = figure;
    run.seconds = seconds;
    return run;
}

CaseResult caseOf(const CaseSpec& spec, std::vector<RunRecord> runs)
{
    CaseResult result;
    result.spec = spec;
    result.runs = std::move(runs);
    return result;
}

// Two cases: CPU SSE with two runs, RAM SSE2 64K whose one run failed.
host_tool::SweepResult twoCases()
{
    host_tool::SweepResult sweep;
    CaseResult cpu = caseOf({host_tool::Test::Cpu, InstructionSet::Sse, 0}, {finishedRun(1, 4348, 1.5), finishedRun(2, 4507, 1.25)});
    cpu.runs[1].errLines = {12};
    cpu.runs[1].outcome = Outcome::VerificationErrors;
    cpu.runs[1].detail = "1 ERR=1 line(s)";
    cpu.aggregate = {2, 4427.5, 4348, 4507, 4427.5, 0.025393558036964664, 1, host_tool::Fences{4268.5, 4586.5}, 0};
    RunRecord failed;
    failed.repetition = 1;
    failed.exitCode = 3;
    failed.ended = true;
    failed.outcome = Outcome::Failed;
    failed.detail = "exit code 3";
    failed.seconds = 0.5;
    failed.periodic = {900};
    CaseResult ram = caseOf({host_tool::Test::Ram, InstructionSet::Sse2, 64}, {failed});
    sweep.cases = {cpu, ram};
    sweep.caches = {{1, "Data", 32}, {2, "Unified", 512}};
    return sweep;
}

TEST(Csv, OneLinePerRunWithItsCasesAggregates)
{
    EXPECT_EQ(host_tool::sweepToCsv(twoCases()),
              "test,set,size_kb,copies,unit,repetition,outcome,exit_code,final,err_lines,seconds,median,min,max,cv,"
              "case_err_lines,detail,load,load_size_kb,load_mbs,overlap\n"
              "CPU,SSE,,1,MFLOP/s,1,ok,0,4348,0,1.5,4427.5,4348,4507,0.02539355804,1,,0,,,1\n"
              "CPU,SSE,,1,MFLOP/s,2,verification-errors,0,4507,1,1.25,4427.5,4348,4507,0.02539355804,1,1 ERR=1 line(s),0,,,1\n"
              "RAM,SSE2,64,1,MB/s,1,failed,3,,0,0.5,,,,,0,exit code 3,0,,,1\n");
}

// One copy and two copies of the same case are two cases: a reader that
// groups the lines by the identity columns must never merge them.
TEST(Csv, CopiesTellACasesRowsApart)
{
    host_tool::SweepResult sweep;
    sweep.cases = {caseOf({host_tool::Test::Ram, InstructionSet::Sse2, 16384, 1}, {finishedRun(1, 60000, 2)}),
                   caseOf({host_tool::Test::Ram, InstructionSet::Sse2, 16384, 2}, {finishedRun(1, 110000, 2)})};
    const std::string csv = host_tool::sweepToCsv(sweep);
    EXPECT_NE(csv.find("\nRAM,SSE2,16384,1,MB/s,1,ok,0,60000,"), std::string::npos) << csv;
    EXPECT_NE(csv.find("\nRAM,SSE2,16384,2,MB/s,1,ok,0,110000,"), std::string::npos) << csv;
}

TEST(Csv, FieldsWithCommasQuotesOrLineEndsAreQuoted)
{
    struct Quoted {
        std::string detail;
        std::string field;
    };
    const Quoted cases[] = {
        {"", ""},
        {"plain words; and more", "plain words; and more"},
        {"exit code 3, no report", "\"exit code 3, no report\""},
        {"said \"no\"", "\"said \"\"no\"\"\""},
        {"\"", "\"\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"carriage\rreturn", "\"carriage\rreturn\""},
        {"all, \"of\"\r\nthem", "\"all, \"\"of\"\"\r\nthem\""},
    };
    for (const Quoted& c : cases) {
        SCOPED_TRACE(c.detail);
        RunRecord run = finishedRun(1, 100, 2);
        run.detail = c.detail;
        host_tool::SweepResult sweep;
        sweep.cases = {caseOf({host_tool::Test::Cpu, InstructionSet::Sse2, 0}, {run})};
        const std::string csv = host_tool::sweepToCsv(sweep);
        const std::string line = csv.substr(csv.find('\n') + 1);
        EXPECT_EQ(line, "CPU,SSE2,,1,MFLOP/s,1,ok,0,100,0,2,,,,,0," + c.field + ",0,,,1\n");
    }
}

host_tool::RunSettings settingsOfTheSweep()
{
    host_tool::RunSettings settings;
    settings.modulePath = "/opt/tarne/tarne_mark";
    settings.marker = "HOSTRUN";
    settings.seconds = 2;
    settings.repetitions = 2;
    settings.core = 1;
    return settings;
}

TEST(Json, WhatIsWrittenReadsBack)
{
    const json document = host_tool::sweepToJson(twoCases(), settingsOfTheSweep(), "tarne_host run -T 2");
    EXPECT_EQ(document["format"], "tarne_host results");
    EXPECT_EQ(document["version"], 2);
    EXPECT_EQ(document["commandLine"], "tarne_host run -T 2");
    EXPECT_EQ(document["module"], json({{"path", "/opt/tarne/tarne_mark"}, {"marker", "HOSTRUN"}}));
    EXPECT_EQ(document["pinnedCore"], 1);
    EXPECT_EQ(document["seconds"], 2);
    EXPECT_EQ(document["repetitions"], 2);
    const json& ram = document["cases"][1];
    EXPECT_EQ(ram["sizeKb"], 64);
    EXPECT_EQ(ram["key"], "AV");
    EXPECT_TRUE(ram["failed"].get<bool>());
    EXPECT_TRUE(ram["aggregate"]["median"].is_null());
    EXPECT_TRUE(ram["aggregate"]["cv"].is_null());
    EXPECT_TRUE(ram["runs"][0]["final"].is_null());
    EXPECT_EQ(ram["runs"][0]["periodic"], json::array({900}));
    EXPECT_TRUE(document["cases"][0]["sizeKb"].is_null());
    EXPECT_EQ(document["cases"][0]["runs"][1]["errLines"], json::array({12}));

    // Through its text, as compare and plot read a file.
    host_tool::ResultsFile results;
    std::string error;
    ASSERT_TRUE(host_tool::resultsFromJson(json::parse(document.dump(2)), results, error)) << error;
    ASSERT_EQ(results.cases.size(), 2u);
    const host_tool::CaseSummary& cpu = results.cases[0];
    EXPECT_EQ(host_tool::caseName(cpu.spec), "CPU SSE");
    EXPECT_TRUE(cpu.median.has_value());
    EXPECT_EQ(cpu.median, 4427.5);
    EXPECT_EQ(cpu.min, 4348);
    EXPECT_EQ(cpu.max, 4507);
    EXPECT_TRUE(cpu.failed);
    const host_tool::CaseSummary& failed = results.cases[1];
    EXPECT_EQ(host_tool::caseName(failed.spec), "RAM SSE2 64K");
    EXPECT_FALSE(failed.median.has_value());
    EXPECT_TRUE(failed.failed);
    ASSERT_EQ(results.caches.size(), 2u);
    EXPECT_EQ(results.caches[1].level, 2);
    EXPECT_EQ(results.caches[1].type, "Unified");
    EXPECT_EQ(results.caches[1].kb, 512);
}

const std::string versionOneFile = sourceTree() + "/tests/host_tool/unit/export/results_v1.json";

// results_v1.json was written by tarne_host of version 1 (a sweep of CPU and
// RAM 4K, SSE and SSE2, two repetitions; its paths and caches set by hand).
TEST(Json, AVersionOneFileStillLoads)
{
    host_tool::ResultsFile results;
    std::string error;
    ASSERT_TRUE(host_tool::loadResultsFile(versionOneFile, results, error)) << error;
    struct Expected {
        const char* name;
        double median;
        double min;
        double max;
    };
    const Expected expected[] = {
        {"CPU SSE", 8962, 8772, 9152},
        {"CPU SSE2", 4427.5, 4348, 4507},
        {"RAM SSE 4K", 44587.5, 44185, 44990},
        {"RAM SSE2 4K", 44397, 43707, 45087},
    };
    ASSERT_EQ(results.cases.size(), std::size(expected));
    for (size_t i = 0; i < results.cases.size(); ++i) {
        const host_tool::CaseSummary& summary = results.cases[i];
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(host_tool::caseName(summary.spec), expected[i].name);
        EXPECT_TRUE(summary.median.has_value());
        EXPECT_EQ(summary.median, expected[i].median);
        EXPECT_EQ(summary.min, expected[i].min);
        EXPECT_EQ(summary.max, expected[i].max);
        EXPECT_FALSE(summary.failed);
        // compare tests the runs' final figures: both repetitions are there.
        ASSERT_EQ(summary.figures.size(), 2u);
        EXPECT_EQ(summary.figures[0] + summary.figures[1], expected[i].min + expected[i].max);
    }
    ASSERT_EQ(results.caches.size(), 4u);
    EXPECT_EQ(results.caches[0].type, "Data");
    EXPECT_EQ(results.caches[3].level, 3);
    EXPECT_EQ(results.caches[3].kb, 16384);
}

// The names of an object's members, in order.
std::vector<std::string> keysOf(const json& object)
{
    std::vector<std::string> keys;
    for (auto member = object.begin(); member != object.end(); ++member) {
        keys.push_back(member.key());
    }
    return keys;
}

const std::string versionTwoFile = sourceTree() + "/tests/host_tool/unit/export/results_v2.json";

// twoCases, its first run with its one copy on core 1 as a sweep records it,
// with a third case, RAM SSE2 4K of two copies, and a case skipped for
// memory.
host_tool::SweepResult withCopies()
{
    host_tool::SweepResult sweep = twoCases();
    host_tool::CopyRecord single;
    single.place.core = 1;
    single.run = sweep.cases[0].runs[0];
    sweep.cases[0].runs[0] = host_tool::combineCopies({single});
    std::vector<host_tool::CopyRecord> copies(2);
    for (size_t i = 0; i < copies.size(); ++i) {
        copies[i].place = {static_cast<int>(i), 0, static_cast<int>(i), 0};
        copies[i].startOffset = 0.004 * static_cast<double>(i);
        copies[i].firstResultOffset = 1.1;
        copies[i].run = finishedRun(1, 40000 + static_cast<long long>(i), 2.0);
    }
    sweep.cases.push_back(caseOf({host_tool::Test::Ram, InstructionSet::Sse2, 4, 2}, {host_tool::combineCopies(copies)}));
    sweep.cases.back().aggregate = host_tool::aggregateRuns(sweep.cases.back().runs);
    sweep.skipped = {{{host_tool::Test::Ram, InstructionSet::Sse2, 1048576, 2}, 2129920, 1500000}};
    return sweep;
}

// Version 2's shape, member by member and in order, is that of a file written
// by tarne_host of version 2 (results_v2.json: CPU and RAM 4K, SSE2, one and
// two copies, one repetition; its paths and host name set by hand).
TEST(Json, TheWriterWritesVersionTwosShape)
{
    std::ifstream file(versionTwoFile);
    const json landed = json::parse(file);
    host_tool::RunSettings settings = settingsOfTheSweep();
    settings.copyCounts = {1, 2};
    settings.coreOrder = {{0, 0, 0, 0}, {1, 0, 1, 0}};
    const json today = host_tool::sweepToJson(withCopies(), settings, "tarne_host run");
    EXPECT_EQ(today["version"], 2);
    EXPECT_EQ(keysOf(today), keysOf(landed));
    // Later version 2 writers add whether the sweep is complete, and its plan.
    std::vector<std::string> sweepKeys = keysOf(landed["sweep"]);
    sweepKeys.insert(std::find(sweepKeys.begin(), sweepKeys.end(), "wallSeconds"), "complete");
    sweepKeys.push_back("plan");
    EXPECT_EQ(keysOf(today["sweep"]), sweepKeys);
    EXPECT_EQ(keysOf(today["sweep"]["hostOverheadMs"]), keysOf(landed["sweep"]["hostOverheadMs"]));
    EXPECT_EQ(keysOf(today["caches"][0]), keysOf(landed["caches"][0]));
    EXPECT_EQ(keysOf(today["cores"][0]), keysOf(landed["cores"][0]));
    EXPECT_EQ(keysOf(today["fingerprint"]), keysOf(landed["fingerprint"]));
    const json& landedPair = landed["cases"][3];
    ASSERT_EQ(landedPair["copies"], 2);
    const json& pair = today["cases"][2];
    EXPECT_EQ(keysOf(pair), keysOf(landedPair));
    EXPECT_EQ(keysOf(pair["aggregate"]), keysOf(landedPair["aggregate"]));
    EXPECT_EQ(keysOf(pair["runs"][0]), keysOf(landedPair["runs"][0]));
    EXPECT_EQ(keysOf(pair["runs"][0]["copies"][0]), keysOf(landedPair["runs"][0]["copies"][0]));
    // A one-copy run has the same members, its one copy among them.
    EXPECT_EQ(keysOf(today["cases"][0]["runs"][0]), keysOf(landed["cases"][0]["runs"][0]));
    EXPECT_EQ(keysOf(today["cases"][0]["runs"][0]["copies"][0]), keysOf(landed["cases"][0]["runs"][0]["copies"][0]));
    // The landed file had nothing skipped.
    EXPECT_EQ(keysOf(today["skipped"][0]),
              (std::vector<std::string>{"test", "set", "sizeKb", "copies", "neededKb", "availableKb"}));
}

// What a two-copy run says of itself and of each copy.
TEST(Json, ARunOfTwoCopies)
{
    host_tool::RunSettings settings = settingsOfTheSweep();
    settings.copyCounts = {1, 2};
    const json document = host_tool::sweepToJson(withCopies(), settings, "tarne_host run");
    EXPECT_EQ(document["copies"], json::array({1, 2}));
    const json& pair = document["cases"][2];
    EXPECT_EQ(pair["copies"], 2);
    EXPECT_EQ(pair["aggregate"]["median"], 80001.0);
    EXPECT_EQ(pair["perCopyMedian"], 40000.5);
    EXPECT_TRUE(pair["efficiency"].is_null()); // no one-copy RAM SSE2 4K
    const json& run = pair["runs"][0];
    EXPECT_EQ(run["final"], 80001);
    EXPECT_NEAR(run["overlap"].get<double>(), 0.998, 1e-12);
    EXPECT_FALSE(run["lowOverlap"].get<bool>());
    EXPECT_NEAR(run["startSpreadMs"].get<double>(), 4.0, 1e-9);
    ASSERT_EQ(run["copies"].size(), 2u);
    EXPECT_EQ(run["copies"][1]["copy"], 2);
    EXPECT_EQ(run["copies"][1]["core"], 1);
    EXPECT_EQ(run["copies"][1]["physicalCore"], 1);
    EXPECT_EQ(run["copies"][1]["final"], 40001);
    EXPECT_NEAR(run["copies"][1]["startSeconds"].get<double>(), 0.004, 1e-12);
    EXPECT_NEAR(run["copies"][1]["firstResultSeconds"].get<double>(), 1.1, 1e-12);
    EXPECT_EQ(document["skipped"][0]["neededKb"], 2129920);

    host_tool::ResultsFile results;
    std::string error;
    ASSERT_TRUE(host_tool::resultsFromJson(json::parse(document.dump()), results, error)) << error;
    ASSERT_EQ(results.cases.size(), 3u);
    EXPECT_EQ(host_tool::caseName(results.cases[2].spec), "RAM SSE2 4K x2");
    EXPECT_EQ(results.cases[2].figures, std::vector<double>{80001});
}

// The landed version 2 file loads, its counts of copies kept apart; a
// version 1 file loads as one copy per case (AVersionOneFileStillLoads);
// versions beyond are refused.
TEST(Json, LandedFilesOfBothVersionsLoad)
{
    host_tool::ResultsFile results;
    std::string error;
    ASSERT_TRUE(host_tool::loadResultsFile(versionTwoFile, results, error)) << error;
    std::vector<std::string> names;
    for (const host_tool::CaseSummary& summary : results.cases) {
        names.push_back(host_tool::caseName(summary.spec));
        EXPECT_TRUE(summary.median.has_value());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"CPU SSE2", "CPU SSE2 x2", "RAM SSE2 4K", "RAM SSE2 4K x2"}));
    ASSERT_TRUE(host_tool::loadResultsFile(versionOneFile, results, error)) << error;
    for (const host_tool::CaseSummary& summary : results.cases) {
        EXPECT_EQ(summary.spec.copies, 1);
    }
    std::ifstream file(versionTwoFile);
    json later = json::parse(file);
    later["version"] = 3;
    EXPECT_FALSE(host_tool::resultsFromJson(later, results, error));
    EXPECT_EQ(error, "version: not a whole number from 1 to 2");
}

// The machine's fingerprint and the warnings.
TEST(Json, TheFingerprintAndTheWarnings)
{
    host_tool::SweepResult sweep = twoCases();
    sweep.fingerprint.processorName = "AMD EPYC";
    sweep.fingerprint.moduleSha256 = std::string(64, 'a');
    sweep.warnings = {{"hypervisor", "running under a hypervisor (KVMKVMKVM): other guests share the machine"},
                      {"busy-process", "process 7 (make) used 0.50 of a core while the sweep ran"}};
    const json document = host_tool::sweepToJson(sweep, settingsOfTheSweep(), "tarne_host run");
    EXPECT_EQ(document["version"], 2);
    EXPECT_EQ(document["fingerprint"], host_tool::fingerprintJson(sweep.fingerprint));
    EXPECT_EQ(document["fingerprint"]["processor"]["name"], "AMD EPYC");
    EXPECT_EQ(document["warnings"],
              json::parse(R"([{"condition": "hypervisor",
                               "detail": "running under a hypervisor (KVMKVMKVM): other guests share the machine"},
                              {"condition": "busy-process",
                               "detail": "process 7 (make) used 0.50 of a core while the sweep ran"}])"));
    EXPECT_EQ(host_tool::sweepToJson(twoCases(), settingsOfTheSweep(), "")["warnings"], json::array());
}

} // namespace
