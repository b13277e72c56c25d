// Every outcome tarne_host gives a module run, judged from how the run ended
// and the text of its report.
#include "host_tool/sweep/report_reading.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using host_tool::Outcome;
using host_tool::RunEnd;
using host_tool::Test;

// A report in the module's grammar with these result lines (from line 10).
std::string report(const std::string& results)
{
    return "VANTORIX TARNE_MARK1 v7.3 (x86-64)\nA notice\n\nCPU : Test Processor (0x00000F00)\nOS : 1.2.3\n"
           "MEMORY : 1000 (free 500)\n\n[Params]\nMode=SSE\n" + results;
}

const std::optional<std::string> noReport = std::nullopt;

struct Judged {
    const char* name;
    Test test;
    RunEnd end;
    int exitCode;
    std::string detailBefore; // what the run itself said, for a hung run
    std::string moduleMessage;
    std::optional<std::string> reportText;
    Outcome outcome;
    std::string detail;
    std::optional<long long> final;
    std::vector<long long> periodic;
    std::vector<int> errLines;
};

TEST(Outcome, JudgedFromTheRunsEndAndItsReport)
{
    const std::string hungDetail = "still running after 3 s, killed";
    const Judged cases[] = {
        {"ok: the last MF line is the final one", host_tool::Test::Cpu, RunEnd::ByItself, 0, "", "",
         report("MF=100\nMF=120\n"), Outcome::Ok, "", 120, {100}, {}},
        {"ok: RAM", host_tool::Test::Ram, RunEnd::ByItself, 0, "", "",
         report("MB=33.55\nRW=684\nMB=16.78\nRO=994\nAV=900\nAV=910\n"), Outcome::Ok, "", 910, {900}, {}},
        {"ERR lines", host_tool::Test::Cache, RunEnd::ByItself, 0, "", "", report("ERR=1\nMF=100\nERR=1\nMF=120\n"),
         Outcome::VerificationErrors, "2 ERR=1 line(s)", 120, {100}, {10, 12}},
        {"refused: exit code 0 and no report", host_tool::Test::Cpu, RunEnd::ByItself, 0, "", "", noReport, Outcome::Refused,
         "the module refused to start (exit code 0, no report)", std::nullopt, {}, {}},
        {"refused, saying why", host_tool::Test::Cpu, RunEnd::ByItself, 0, "", "tarne_mark: SSE2 is not usable", noReport,
         Outcome::Refused, "tarne_mark: SSE2 is not usable", std::nullopt, {}, {}},
        {"failed: no report and an exit code", host_tool::Test::Cpu, RunEnd::ByItself, 1, "", "", noReport, Outcome::Failed,
         "exit code 1 and no report", std::nullopt, {}, {}},
        {"failed, saying why", host_tool::Test::Cpu, RunEnd::ByItself, 2, "", "stand-in.sh: 1: Illegal number: 1 2",
         noReport, Outcome::Failed, "exit code 2 and no report: stand-in.sh: 1: Illegal number: 1 2", std::nullopt, {},
         {}},
        {"memory error", host_tool::Test::Ram, RunEnd::ByItself, 1, "", "", std::string("MEM ERR=1\n"), Outcome::MemoryError,
         "MEM ERR=1: the working buffer could not be allocated", std::nullopt, {}, {}},
        {"rejected: breaks the grammar", host_tool::Test::Ram, RunEnd::ByItself, 0, "", "",
         report("MB=0.01\nRW=100\nMB=0.01\nRO=200\nAV=three hundred\n"), Outcome::ReportRejected, "line 14",
         std::nullopt, {}, {}},
        {"rejected: a figure out of range", host_tool::Test::Cpu, RunEnd::ByItself, 0, "", "",
         report("MF=99999999999999999999\n"), Outcome::ReportRejected, "line 10: MF value out of range",
         std::nullopt, {}, {}},
        {"rejected: line ends mixed", host_tool::Test::Cpu, RunEnd::ByItself, 0, "", "", report("MF=100\r\n"),
         Outcome::ReportRejected, "line 10: line end differs from line 1", std::nullopt, {}, {}},
        {"rejected: empty", host_tool::Test::Cpu, RunEnd::ByItself, 0, "", "", std::string(), Outcome::ReportRejected, "line 1",
         std::nullopt, {}, {}},
        {"failed: an exit code beside a whole report", host_tool::Test::Cpu, RunEnd::ByItself, 143, "", "",
         report("MF=100\nMF=120\n"), Outcome::Failed, "exit code 143", std::nullopt, {100, 120}, {}},
        {"failed: no final line", host_tool::Test::Cpu, RunEnd::ByItself, 0, "", "", report(""), Outcome::Failed,
         "the report has no final MF line", std::nullopt, {}, {}},
        {"failed: RAM without its final AV line", host_tool::Test::Ram, RunEnd::ByItself, 0, "", "",
         report("MB=0.01\nRW=100\nMB=0.01\nRO=200\n"), Outcome::Failed, "the report has no final AV line",
         std::nullopt, {}, {}},
        {"hung: its lines are periodic ones", host_tool::Test::Cpu, RunEnd::Hung, -1, hungDetail, "", report("MF=100\n"),
         Outcome::Hung, hungDetail, std::nullopt, {100}, {}},
        {"hung before its report", host_tool::Test::Cpu, RunEnd::Hung, -15, "still running after 3 s, stopped", "", noReport,
         Outcome::Hung, "still running after 3 s, stopped; no report", std::nullopt, {}, {}},
        {"interrupted", host_tool::Test::Cpu, RunEnd::Interrupted, 143, "", "", report("ERR=1\nMF=100\n"),
         Outcome::Interrupted, "stopped with the sweep", std::nullopt, {100}, {10}},
        {"interrupted before its report", host_tool::Test::Ram, RunEnd::Interrupted, 143, "", "", noReport,
         Outcome::Interrupted, "stopped before its report existed", std::nullopt, {}, {}},
    };
    for (const Judged& c : cases) {
        SCOPED_TRACE(c.name);
        host_tool::RunRecord record;
        record.exitCode = c.exitCode;
        record.ended = true;
        record.detail = c.detailBefore;
        host_tool::judgeReport(c.reportText, c.test, c.end, c.moduleMessage, record);
        EXPECT_STREQ(host_tool::outcomeName(record.outcome), host_tool::outcomeName(c.outcome));
        if (c.outcome == Outcome::ReportRejected) {
            EXPECT_NE(record.detail.find(c.detail), std::string::npos) << record.detail;
        } else {
            EXPECT_EQ(record.detail, c.detail);
        }
        EXPECT_EQ(record.finalFigure, c.final);
        EXPECT_EQ(record.periodic, c.periodic);
        EXPECT_EQ(record.errLines, c.errLines);
    }
}

TEST(Outcome, TheHeaderAndRamLinesAreKept)
{
    host_tool::RunRecord record;
    host_tool::judgeReport(report("MB=33.55\nRW=684\nMB=16.78\nRO=994\nAV=900\n"), host_tool::Test::Ram, RunEnd::ByItself, "",
                           record);
    ASSERT_EQ(record.outcome, Outcome::Ok) << record.detail;
    EXPECT_EQ(record.megabytes, (std::vector<double>{33.55, 16.78}));
    EXPECT_EQ(record.readWrite, std::vector<long long>{684});
    EXPECT_EQ(record.readOnly, std::vector<long long>{994});
    ASSERT_TRUE(record.header);
    EXPECT_EQ(record.header->title, "VANTORIX TARNE_MARK1 v7.3 (x86-64)");
    EXPECT_EQ(record.header->processorName, "Test Processor");
    EXPECT_EQ(record.header->signature, "00000F00");
    EXPECT_EQ(record.header->osLine, "OS : 1.2.3");
    EXPECT_EQ(record.header->memoryLine, "MEMORY : 1000 (free 500)");
}

// Every outcome has its name in the files; all but ok and interrupted fail
// the sweep.
TEST(Outcome, NamesAndWhichFailTheSweep)
{
    struct Named {
        Outcome outcome;
        const char* name;
        bool failure;
    };
    const Named names[] = {
        {Outcome::Ok, "ok", false},
        {Outcome::VerificationErrors, "verification-errors", true},
        {Outcome::Refused, "refused", true},
        {Outcome::MemoryError, "memory-error", true},
        {Outcome::ReportRejected, "report-rejected", true},
        {Outcome::Hung, "hung", true},
        {Outcome::Failed, "failed", true},
        {Outcome::Interrupted, "interrupted", false},
    };
    for (const Named& n : names) {
        EXPECT_STREQ(host_tool::outcomeName(n.outcome), n.name);
        EXPECT_EQ(host_tool::isFailure(n.outcome), n.failure) << n.name;
    }
}

} // namespace
