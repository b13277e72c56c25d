// The report file: header, labels, result lines and the memory failure.
#include "common/run_state.h"
#include "driver/prepare_run.h"
#include "driver/report.h"
#include "tests/support/fake_platform.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

#if defined(__x86_64__)
// Checks the report text exactly, from the header to the result lines, and what remains on disk
// when preparation fails. Some tests go through startWith and prepareRun and read R.TXT; others
// call the writers directly, on a file they open themselves or on a captured report read back with
// reportLines. The quotient behind the printed figures is tested apart from any file. The title
// line depends on the target, hence the two forms.
const char title[] = "VANTORIX TARNE_MARK1 v7.3 (x86-64)";
#else
const char title[] = "VANTORIX TARNE_MARK1 v7.3 (x86-32)";
#endif

class Report : public ::testing::Test {
protected:
    void SetUp() override
    {
        fake::reset();
        // A one-second first call calibrates to a repeat count of 1, which keeps preparation
        // short.
        fake::state.counterStep = fake::state.frequency; // every reading one second later
    }
    void TearDown() override { fake::reset(); }
    ScratchWorkingDirectory scratch;
};

TEST_F(Report, TheHeaderIsWrittenAndFlushedLineByLine)
{
    ASSERT_EQ(startWith(markedLine("CPU SSE2 F R.TXT")), 1);
    ASSERT_EQ(prepareRun(), 1);
    // Read while the report is still open, so the lines are there only because they have been
    // flushed.
    const std::vector<std::string> lines = scratch.lines("R.TXT");
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0], title);
    EXPECT_FALSE(lines[1].empty());
    EXPECT_EQ(lines[1].find('%'), std::string::npos);
    // Hosts are given this line word for word.
    EXPECT_EQ(lines[1], "Floating-point and memory benchmark: MF in MFLOP/s; MB in megabytes; RW, RO and AV in MB/s.");
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], "CPU : Fake Processor (0x000006F6)");
    EXPECT_EQ(lines[4], "OS : 10.0.19045");
    EXPECT_EQ(lines[5], "MEMORY : 4194303 (free 2097151)");
    EXPECT_EQ(lines[6], "");
    EXPECT_EQ(lines[7], "[Params]");
    EXPECT_EQ(lines[8], "Mode=SSE2");
}

TEST_F(Report, TheModeLabelNamesTheInstructionSet)
{
    struct Case {
        const char* line;
        const char* label;
    };
    const Case cases[] = {
        {"CPU SSE2", "Mode=SSE2"}, // SSE2 also sets the SSE flag
        {"CACHE SSE", "Mode=SSE"},
        {"RAM 3DNOW", "Mode=3DNow"},
        {"CPU", "Mode="},
    };
    for (const Case& c : cases) {
        fake::reset();
        // The default fake processor lacks 3DNow, which the third line asks for.
        fake::state.processor.amd3dnow = true;
        ASSERT_EQ(startWith(markedLine(c.line)), 1) << c.line;
        // Set after the start and before the header, so the text goes to memory and no file or
        // prepareRun is needed.
        captureReport();
        writeReportHeader();
        const std::vector<std::string> lines = reportLines();
        ASSERT_EQ(lines.size(), 9u) << c.line;
        EXPECT_EQ(lines[8], c.label) << c.line;
    }
}

TEST_F(Report, AWorkingBufferThatCannotBeAllocatedLeavesOnlyTheMemoryLine)
{
    ASSERT_EQ(startWith(markedLine("RAM SSE K 1048576 F R.TXT")), 1);
    // Start-up has made its allocations by now, so the next one is the working buffer. Counting
    // from the present total keeps this right if start-up comes to allocate more.
    fake::state.failAllocation = fake::state.allocations + 1;
    EXPECT_EQ(prepareRun(), 0);
    // No header precedes the line, so the buffer must be requested before the header is written.
    EXPECT_EQ(scratch.lines("R.TXT"), std::vector<std::string>{"MEM ERR=1"});
    EXPECT_EQ(report, nullptr) << "closed";
    EXPECT_EQ(shellState.stopRequested, 1);
    EXPECT_TRUE(fake::state.live.empty());
}

TEST_F(Report, AReportThatCannotBeCreatedLeavesNoFile)
{
    ASSERT_EQ(startWith(markedLine("CPU SSE F MISSING/R.TXT")), 1);
    EXPECT_EQ(prepareRun(), 0);
    // Neither the file nor its directory may be created on the way to the failure.
    EXPECT_FALSE(scratch.exists("MISSING"));
    EXPECT_EQ(shellState.stopRequested, 1);
    EXPECT_TRUE(fake::state.live.empty());
}

TEST_F(Report, TheSameNameTwiceReplacesTheEarlierReport)
{
    ASSERT_EQ(openReport("R.TXT"), 1);
    writeResult(0, 123);
    closeReport();
    ASSERT_EQ(openReport("R.TXT"), 1);
    // A shorter value than the first: if the file were appended to or not cut, traces of MF=123
    // would remain.
    writeResult(0, 7);
    closeReport();
    EXPECT_EQ(scratch.lines("R.TXT"), std::vector<std::string>{"MF=7"});
}

TEST_F(Report, ResultLinesHaveTheirExactForm)
{
    captureReport();
    writeVerificationFailure(false);
    writeMegabytes(33.554432);
    writeReadWrite(684);
    writeMegabytes(16.777216);
    writeReadOnly(994);
    // The first argument picks the label: 6 gives AV, while 0 and 5 give MF. Megabytes are rounded
    // to two decimals, so 16.777216 prints as 16.78.
    writeResult(6, 920);
    writeResult(0, 812);
    writeResult(5, -3);
    const std::vector<std::string> expected = {"ERR=1", "MB=33.55", "RW=684", "MB=16.78", "RO=994",
                                               "AV=920", "MF=812", "MF=-3"};
    EXPECT_EQ(reportLines(), expected);
}

TEST(TruncatedQuotient, TruncatesTowardZeroAndStaysInRange)
{
    EXPECT_EQ(truncatedQuotient(81.9, 1.0), 81);
    EXPECT_EQ(truncatedQuotient(0.4, 1.0), 0);
    EXPECT_EQ(truncatedQuotient(-81.9, 1.0), -81);
    // Converting a double that does not fit to int is undefined in C++, so infinite and oversized
    // quotients are held at the limits, and 0/0, a NaN, becomes 0.
    EXPECT_EQ(truncatedQuotient(1.0, 0.0), INT_MAX);
    EXPECT_EQ(truncatedQuotient(-1.0, 0.0), INT_MIN);
    EXPECT_EQ(truncatedQuotient(0.0, 0.0), 0);
    EXPECT_EQ(truncatedQuotient(1e300, 1e-10), INT_MAX);
    // Still in range, because only the whole part has to fit.
    EXPECT_EQ(truncatedQuotient(2147483647.9, 1.0), INT_MAX);
}

} // namespace
