// The result files: CSV fields quoted where they must be, JSON that reads
// back as written, and a version 1 file written by an earlier tarne_host
// that still loads.
#include "host_tool/results_csv.h"
#include "host_tool/results_json.h"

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
    run.hasFinal = true;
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
    cpu.aggregate = {2, 4427.5, 4348, 4507, 4427.5, true, 0.025393558036964664, 1, {true, 4268.5, 4586.5}, 0};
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
              "test,set,size_kb,unit,repetition,outcome,exit_code,final,err_lines,seconds,median,min,max,cv,"
              "case_err_lines,detail\n"
              "CPU,SSE,,MFLOP/s,1,ok,0,4348,0,1.5,4427.5,4348,4507,0.02539355804,1,\n"
              "CPU,SSE,,MFLOP/s,2,verification-errors,0,4507,1,1.25,4427.5,4348,4507,0.02539355804,1,1 ERR=1 line(s)\n"
              "RAM,SSE2,64,MB/s,1,failed,3,,0,0.5,,,,,0,exit code 3\n");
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
        EXPECT_EQ(line, "CPU,SSE2,,MFLOP/s,1,ok,0,100,0,2,,,,,0," + c.field + "\n");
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
    EXPECT_EQ(document["version"], 1);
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
    EXPECT_TRUE(cpu.hasMedian);
    EXPECT_EQ(cpu.median, 4427.5);
    EXPECT_EQ(cpu.min, 4348);
    EXPECT_EQ(cpu.max, 4507);
    EXPECT_TRUE(cpu.failed);
    const host_tool::CaseSummary& failed = results.cases[1];
    EXPECT_EQ(host_tool::caseName(failed.spec), "RAM SSE2 64K");
    EXPECT_FALSE(failed.hasMedian);
    EXPECT_TRUE(failed.failed);
    ASSERT_EQ(results.caches.size(), 2u);
    EXPECT_EQ(results.caches[1].level, 2);
    EXPECT_EQ(results.caches[1].type, "Unified");
    EXPECT_EQ(results.caches[1].kb, 512);
}

const std::string versionOneFile = std::string(TARNE_HOST_UNIT_FIXTURES) + "/results_v1.json";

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
        EXPECT_TRUE(summary.hasMedian);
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

// keys without the members named.
std::vector<std::string> without(std::vector<std::string> keys, const std::vector<std::string>& added)
{
    for (const std::string& member : added) {
        keys.erase(std::remove(keys.begin(), keys.end(), member), keys.end());
    }
    return keys;
}

// Version 1 keeps its shape: what the writer writes today has the members the
// earlier file has, in the same places, and nothing more than the members
// added since, which readers of the earlier file do not look for.
TEST(Json, TheWriterStillWritesVersionOnesShape)
{
    std::ifstream file(versionOneFile);
    const json earlier = json::parse(file);
    const json today = host_tool::sweepToJson(twoCases(), settingsOfTheSweep(), "tarne_host run");
    EXPECT_EQ(without(keysOf(today), {"tarneHost", "warmupRounds", "untilCvPercent", "maxRepetitions", "fingerprint",
                                      "warnings"}),
              keysOf(earlier));
    EXPECT_EQ(without(keysOf(today["sweep"]), {"warmupRuns"}), keysOf(earlier["sweep"]));
    EXPECT_EQ(keysOf(today["sweep"]["hostOverheadMs"]), keysOf(earlier["sweep"]["hostOverheadMs"]));
    EXPECT_EQ(keysOf(today["caches"][0]), keysOf(earlier["caches"][0]));
    EXPECT_EQ(without(keysOf(today["cases"][0]), {"converged"}), keysOf(earlier["cases"][0]));
    EXPECT_EQ(without(keysOf(today["cases"][0]["aggregate"]), {"outliers"}), keysOf(earlier["cases"][0]["aggregate"]));
    EXPECT_EQ(without(keysOf(today["cases"][0]["runs"][0]), {"outlier"}), keysOf(earlier["cases"][0]["runs"][0]));
}

// The machine's fingerprint and the warnings, beside version 1's members.
TEST(Json, TheFingerprintAndTheWarnings)
{
    host_tool::SweepResult sweep = twoCases();
    sweep.fingerprint.processorName = "AMD EPYC";
    sweep.fingerprint.moduleSha256 = std::string(64, 'a');
    sweep.warnings = {{"hypervisor", "running under a hypervisor (KVMKVMKVM): other guests share the machine"},
                      {"busy-process", "process 7 (make) used 0.50 of a core while the sweep ran"}};
    const json document = host_tool::sweepToJson(sweep, settingsOfTheSweep(), "tarne_host run");
    EXPECT_EQ(document["version"], 1);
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
