// The module as its hosts meet it, with no process started: the report the
// module writes passes the host library's checker, and the sizes tarne_host
// plans are the sizes the module runs.
#include "common/bench_mode.h"
#include "common/bench_state.h"
#include "driver/report.h"
#include "host/report_check.h"
#include "host_tool/model/cases.h"
#include "shell/run_config.h"
#include "tests/support/fake_platform.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using host_tool::CaseSpec;
using host_tool::InstructionSet;

#if defined(__x86_64__)
const char architecture[] = "x86-64";
#else
const char architecture[] = "x86-32";
#endif

class HostAgreement : public ::testing::Test {
protected:
    void SetUp() override { fake::reset(); }
    void TearDown() override { fake::reset(); }
    ScratchWorkingDirectory scratch;
};

// Starts the module with the words tarne_host writes for test and set (no
// set word when setWord is empty), without a size.
bool startFor(host_tool::Test test, const char* setWord)
{
    fake::reset();
    fake::state.processor.amd3dnow = true;
    return startWith(markedLine(std::string(host_tool::testWord(test)) + " " + setWord)) == 1;
}

// Every kind of line the module writes, through its own writers: the header,
// ERR lines, and the results of the run's test.
void writeWholeReport()
{
    writeReportHeader();
    writeVerificationFailure(true);
    if (isRamMode(runConfig.modeNumber)) {
        writeMegabytes(33.554432);
        writeReadWrite(684);
        writeMegabytes(16.777216);
        writeReadOnly(994);
    }
    writeResult(runConfig.modeNumber, 920);
    closeReport();
}

TEST_F(HostAgreement, TheHostChecksAndReadsEveryReportTheModuleWrites)
{
    for (host_tool::Test test : host_tool::allTests()) {
        if (test == host_tool::Test::Lat) {
            continue; // tarne_latency's report, not the module's: tests/latency and the host's latency sweep
        }
        const module_host::TestFamily family =
            test == host_tool::Test::Ram ? module_host::TestFamily::Ram : module_host::TestFamily::CpuOrCache;
        // Each instruction set as tarne_host names it, and no set word at all.
        struct Run {
            const char* setWord;
            std::string label; // as tarne_host expects it on the Mode line
        };
        std::vector<Run> runs = {{"", ""}};
        for (InstructionSet set : host_tool::allSets()) {
            runs.push_back({host_tool::setWord(set), host_tool::setLabel(set)});
        }
        for (const Run& run : runs) {
            const std::string name = std::string(host_tool::testWord(test)) + " " + run.setWord;
            ASSERT_TRUE(startFor(test, run.setWord)) << name;
            ASSERT_EQ(openReport("R.TXT"), 1) << name;
            writeWholeReport();

            const module_host::ReportCheck check = module_host::readAndCheckReport("R.TXT", family);
            ASSERT_TRUE(check.ok) << name << ": " << check.error;
            EXPECT_EQ(check.report.architecture, architecture) << name;
            EXPECT_EQ(check.report.modeLabel, run.label) << name;
            EXPECT_EQ(check.report.valuesOf("ERR"), std::vector<std::string>{"1"}) << name;
            EXPECT_TRUE(check.report.hasFinalLine()) << name;
            if (family == module_host::TestFamily::Ram) {
                EXPECT_EQ(check.report.valuesOf("MB"), (std::vector<std::string>{"33.55", "16.78"})) << name;
                EXPECT_EQ(check.report.valuesOf("RW"), std::vector<std::string>{"684"}) << name;
                EXPECT_EQ(check.report.valuesOf("RO"), std::vector<std::string>{"994"}) << name;
            }
            EXPECT_EQ(check.report.valuesOf(host_tool::resultKey(test)), std::vector<std::string>{"920"}) << name;
        }
    }
}

TEST_F(HostAgreement, TheHostReadsTheModulesMemoryFailure)
{
    ASSERT_TRUE(startFor(host_tool::Test::Ram, "SSE"));
    ASSERT_EQ(openReport("R.TXT"), 1);
    writeMemoryError();

    const module_host::ReportCheck check = module_host::readAndCheckReport("R.TXT", module_host::TestFamily::Ram);
    ASSERT_TRUE(check.ok) << check.error;
    EXPECT_TRUE(check.report.memoryFailure);
}

// KB of the working buffer that the module chose when started with K
// requestedKb, or -1 when it refused to start.
long long moduleSizeKb(const CaseSpec& spec, long long requestedKb)
{
    fake::reset();
    fake::state.processor.amd3dnow = true;
    const std::string line = markedLine(std::string(host_tool::testWord(spec.test)) + " "
                                        + host_tool::setWord(spec.set) + " K " + std::to_string(requestedKb));
    if (startWith(line) != 1) {
        return -1;
    }
    const double bytesPerBlock = spec.set == InstructionSet::Sse2 ? 8192.0 : 4096.0;
    return static_cast<long long>(benchState.blockCount * bytesPerBlock) / 1024;
}

// Started with a planned size, the module runs exactly that size, and every K
// value between two planned sizes rounds up to the next planned one: the
// module runs no size that tarne_host does not plan, and tarne_host plans
// none that the module would round to another.
TEST_F(HostAgreement, TheModuleRunsExactlyTheSizesTarneHostPlans)
{
    host_tool::SizeRequest every;
    every.everySize = true;
    std::vector<CaseSpec> cases;
    std::string error;
    ASSERT_TRUE(host_tool::planCases({host_tool::Test::Cache, host_tool::Test::Ram}, host_tool::allSets(), every,
                                     cases, error))
        << error;
    ASSERT_FALSE(cases.empty());

    // Cases come test by test, set by set, in ascending size.
    long long previousKb = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        const CaseSpec& spec = cases[i];
        const std::string name = host_tool::caseName(spec);
        const bool firstOfRow = i == 0 || cases[i - 1].test != spec.test || cases[i - 1].set != spec.set;
        const bool lastOfRow = i + 1 == cases.size() || cases[i + 1].test != spec.test || cases[i + 1].set != spec.set;
        if (firstOfRow) {
            previousKb = 0;
        }
        ASSERT_GT(spec.sizeKb, previousKb) << name;

        EXPECT_EQ(moduleSizeKb(spec, spec.sizeKb), spec.sizeKb) << name << ": K " << spec.sizeKb;
        // Everything above the previous planned size rounds up to this one;
        // below the first, to the module's smallest size.
        EXPECT_EQ(moduleSizeKb(spec, previousKb + 1), spec.sizeKb) << name << ": K " << previousKb + 1;
        EXPECT_EQ(moduleSizeKb(spec, spec.sizeKb - 1), spec.sizeKb) << name << ": K " << spec.sizeKb - 1;
        if (lastOfRow) {
            // Nothing larger: the module holds a larger K to this size.
            EXPECT_EQ(moduleSizeKb(spec, spec.sizeKb + 1), spec.sizeKb) << name << ": K " << spec.sizeKb + 1;
            EXPECT_EQ(moduleSizeKb(spec, 2LL * spec.sizeKb), spec.sizeKb) << name << ": K " << 2LL * spec.sizeKb;
        }
        previousKb = spec.sizeKb;
    }
}

} // namespace
