// The command line as a host writes it: every rule, refusal and edge case,
// checked through startModule on the fake platform.
#include "common/bench_state.h"
#include "common/run_state.h"
#include "platform/platform.h"
#include "shell/run_config.h"
#include "shell/start_module.h"
#include "tests/support/fake_platform.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <string>
#include <vector>

namespace {

enum class Cpu { SseSse2, Athlon, Pentium3, Only3dnow, SseNotEnabled, NoSets };

fake::Processor processorFor(Cpu cpu)
{
    fake::Processor p;
    switch (cpu) {
    case Cpu::SseSse2:
        break;
    case Cpu::Athlon:
        p.amd3dnow = true;
        break;
    case Cpu::Pentium3:
        p.sse2 = false;
        break;
    case Cpu::Only3dnow:
        p.sse = p.sse2 = false;
        p.amd3dnow = true;
        break;
    case Cpu::SseNotEnabled:
        p.sseTrialFault = p.sse2TrialFault = platform::illegalInstructionCode;
        break;
    case Cpu::NoSets:
        p.sse = p.sse2 = false;
        break;
    }
    return p;
}

struct Accepted {
    int32_t mode;
    int32_t doublePrecision;
    int32_t labels; // bit 0 SSE, bit 1 SSE2, bit 2 3DNow!
    int32_t duration;
    double blockCount;
    std::string reportPath;
};

struct Row {
    const char* name;
    std::string line;
    Cpu cpu;
    bool accepted;
    Accepted expected;
};

const Accepted refused = {};

// The report path as this build stores it: as written where file names tell
// case apart (POSIX), upper-cased with the rest of the line on Windows.
std::string storedPath(std::string path)
{
    if (!platform::fileNamesTellCaseApart) {
        for (char& c : path) {
            if (c >= 'a' && c <= 'z') {
                c = static_cast<char>(c - 'a' + 'A');
            }
        }
    }
    return path;
}

std::string lowerCase(std::string word)
{
    for (char& c : word) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return word;
}

std::string padded(std::string line, size_t length)
{
    line.resize(length, ' ');
    return line;
}

const Row rows[] = {
    // Marker word.
    {"lower-case marker", lowerCase(markerWord()) + " cpu sse", Cpu::SseSse2, true, {0, 0, 1, 0, 1.0, "tarne_mark"}},
    {"marker with extra characters", markerWord() + "X CPU SSE", Cpu::SseSse2, false, refused},
    {"marker cut short", markerWord().substr(0, 6) + " CPU SSE", Cpu::SseSse2, false, refused},
    {"wrong first word", "CPU " + markerWord() + " SSE", Cpu::SseSse2, false, refused},
    {"empty line", "", Cpu::SseSse2, false, refused},
    {"separators only", " ,, ,  ,", Cpu::SseSse2, false, refused},
    {"marker alone runs the SSE CPU test", markerWord(), Cpu::SseSse2, true, {0, 0, 0, 0, 1.0, "tarne_mark"}},
    // Test and instruction-set words.
    {"SSE2 and CACHE joined by a comma", markedLine("SSE2,CACHE"), Cpu::SseSse2, true, {4, 1, 3, 0, 0.5, "tarne_mark"}},
    {"separators mixed", "," + markerWord() + ",, CPU , SSE2,", Cpu::SseSse2, true, {1, 1, 3, 0, 1.0, "tarne_mark"}},
    {"lone SSE2 is the CPU test", markedLine("SSE2"), Cpu::SseSse2, true, {1, 1, 3, 0, 1.0, "tarne_mark"}},
    {"RAM with SSE2", markedLine("RAM SSE2"), Cpu::SseSse2, true, {7, 1, 3, 0, 512.0, "tarne_mark"}},
    {"CACHE without a set word", markedLine("CACHE"), Cpu::SseSse2, true, {3, 0, 0, 0, 1.0, "tarne_mark"}},
    {"CACHE with SSE2 and no K", markedLine("CACHE SSE2"), Cpu::SseSse2, true, {4, 1, 3, 0, 0.5, "tarne_mark"}},
    {"3DNow! CPU", markedLine("CPU 3DNOW"), Cpu::Athlon, true, {2, 0, 4, 0, 1.0, "tarne_mark"}},
    {"3DNow! word with a suffix", markedLine("3DNOW! RAM K 64"), Cpu::Athlon, true, {8, 0, 4, 0, 16.0, "tarne_mark"}},
    {"two test words", markedLine("CPU RAM SSE"), Cpu::SseSse2, false, refused},
    {"a test word as a value word beside another", markedLine("CACHE SSE F RAMLOG.TXT"), Cpu::SseSse2, false, refused},
    {"two instruction-set words", markedLine("CPU SSE SSE2"), Cpu::SseSse2, false, refused},
    {"a repeated instruction-set word", markedLine("CPU SSE SSE"), Cpu::Athlon, false, refused},
    // Sizes.
    {"CACHE K 1 gives 4 KB", markedLine("CACHE SSE K 1"), Cpu::SseSse2, true, {3, 0, 1, 0, 1.0, "tarne_mark"}},
    {"CACHE K 5 gives 8 KB", markedLine("CACHE SSE K 5"), Cpu::SseSse2, true, {3, 0, 1, 0, 2.0, "tarne_mark"}},
    {"CACHE above 4096 KB gives 4096 KB", markedLine("CACHE SSE K 5000"), Cpu::SseSse2, true, {3, 0, 1, 0, 1024.0, "tarne_mark"}},
    {"RAM K 5000 gives 8192 KB", markedLine("RAM SSE K 5000"), Cpu::SseSse2, true, {6, 0, 1, 0, 2048.0, "tarne_mark"}},
    {"RAM K 5000 with SSE2", markedLine("RAM SSE2 K 5000"), Cpu::SseSse2, true, {7, 1, 3, 0, 1024.0, "tarne_mark"}},
    {"RAM above 1 GB gives 1 GB", markedLine("RAM SSE K 2000000"), Cpu::SseSse2, true, {6, 0, 1, 0, 262144.0, "tarne_mark"}},
    {"RAM above 1 GB with SSE2", markedLine("RAM SSE2 K 2000000"), Cpu::SseSse2, true, {7, 1, 3, 0, 131072.0, "tarne_mark"}},
    {"K in a CPU run has no effect", markedLine("CPU SSE K 64"), Cpu::SseSse2, true, {0, 0, 1, 0, 1.0, "tarne_mark"}},
    {"K that is not a number gives 4 KB", markedLine("CACHE SSE K ABC"), Cpu::SseSse2, true, {3, 0, 1, 0, 1.0, "tarne_mark"}},
    {"K that is not a number keeps an earlier K", markedLine("CACHE SSE K 64 K ABC"), Cpu::SseSse2, true, {3, 0, 1, 0, 16.0, "tarne_mark"}},
    {"K with digits then letters reads the digits", markedLine("CACHE SSE K 64KB"), Cpu::SseSse2, true, {3, 0, 1, 0, 16.0, "tarne_mark"}},
    {"K that overflows gives the largest size", markedLine("RAM SSE K 99999999999999999999"), Cpu::SseSse2, true, {6, 0, 1, 0, 262144.0, "tarne_mark"}},
    {"K below the 32-bit range gives 4 KB", markedLine("RAM SSE K -99999999999999999999"), Cpu::SseSse2, true, {6, 0, 1, 0, 1.0, "tarne_mark"}},
    {"a final K is ignored", markedLine("CACHE SSE K"), Cpu::SseSse2, true, {3, 0, 1, 0, 1.0, "tarne_mark"}},
    // Duration.
    {"no T is a one-step run", markedLine("CPU SSE"), Cpu::SseSse2, true, {0, 0, 1, 0, 1.0, "tarne_mark"}},
    {"T 30", markedLine("CPU SSE T 30"), Cpu::SseSse2, true, {0, 0, 1, 30, 1.0, "tarne_mark"}},
    {"T 0 gives 10", markedLine("CPU SSE T 0"), Cpu::SseSse2, true, {0, 0, 1, 10, 1.0, "tarne_mark"}},
    {"T -5 gives 10", markedLine("CPU SSE T -5"), Cpu::SseSse2, true, {0, 0, 1, 10, 1.0, "tarne_mark"}},
    {"T that is not a number gives 10", markedLine("CPU SSE T SOON"), Cpu::SseSse2, true, {0, 0, 1, 10, 1.0, "tarne_mark"}},
    {"T that is not a number keeps an earlier T", markedLine("CPU SSE T 30 T X"), Cpu::SseSse2, true, {0, 0, 1, 30, 1.0, "tarne_mark"}},
    {"a later T overrides an earlier one", markedLine("CPU SSE T 30 T 5"), Cpu::SseSse2, true, {0, 0, 1, 5, 1.0, "tarne_mark"}},
    {"T that overflows saturates", markedLine("CPU SSE T 99999999999"), Cpu::SseSse2, true, {0, 0, 1, INT_MAX, 1.0, "tarne_mark"}},
    {"T below the 32-bit range gives 10", markedLine("CPU SSE T -99999999999"), Cpu::SseSse2, true, {0, 0, 1, 10, 1.0, "tarne_mark"}},
    // Report path.
    {"a final F is ignored", markedLine("CPU SSE F"), Cpu::SseSse2, true, {0, 0, 1, 0, 1.0, "tarne_mark"}},
    {"a lower-case F value", markedLine("CPU SSE F report.txt"), Cpu::SseSse2, true, {0, 0, 1, 0, 1.0, storedPath("report.txt")}},
    {"a relative path in a lower-case folder", markedLine("CPU SSE F results/Run.txt"), Cpu::SseSse2, true, {0, 0, 1, 0, 1.0, storedPath("results/Run.txt")}},
    {"an absolute lower-case path", markedLine("CPU SSE F /tmp/tarne/run.txt"), Cpu::SseSse2, true, {0, 0, 1, 0, 1.0, storedPath("/tmp/tarne/run.txt")}},
    {"a lower-case option word takes a lower-case path", lowerCase(markerWord()) + " cpu sse f r.txt", Cpu::SseSse2, true, {0, 0, 1, 0, 1.0, storedPath("r.txt")}},
    {"a path beginning with T is a T option too", markedLine("F TEMP.TXT CPU"), Cpu::SseSse2, true, {0, 0, 0, 10, 1.0, "TEMP.TXT"}},
    {"a lower-case path beginning with t is a T option too", markedLine("F temp.txt CPU"), Cpu::SseSse2, true, {0, 0, 0, 10, 1.0, storedPath("temp.txt")}},
    {"a value word that begins with RAM selects RAM", markedLine("F RAMLOG.TXT"), Cpu::SseSse2, true, {6, 0, 0, 0, 1024.0, "RAMLOG.TXT"}},
    {"a lower-case value word that begins with ram selects RAM", markedLine("F ramlog.txt"), Cpu::SseSse2, true, {6, 0, 0, 0, 1024.0, storedPath("ramlog.txt")}},
    {"the case of a value kept for F only", markedLine("CPU SSE F a.txt t 30"), Cpu::SseSse2, true, {0, 0, 1, 30, 1.0, storedPath("a.txt")}},
    {"a path stops at a tab", markedLine("CPU SSE F A.TXT\tB"), Cpu::SseSse2, true, {0, 0, 1, 0, 1.0, "A.TXT"}},
    {"a path after a tab", markedLine("CPU SSE F \ta.txt"), Cpu::SseSse2, true, {0, 0, 1, 0, 1.0, storedPath("a.txt")}},
    {"an F value of white space only keeps the default", markedLine("CPU SSE F \t"), Cpu::SseSse2, true, {0, 0, 1, 0, 1.0, "tarne_mark"}},
    {"an F value of white space only keeps an earlier path", markedLine("CPU SSE F A.TXT F \t\r\v T 5"), Cpu::SseSse2, true, {0, 0, 1, 5, 1.0, "A.TXT"}},
    {"bytes above 0x7F stay as they are", markedLine("CPU SSE F r\xE9sum\xC3\xA9"), Cpu::SseSse2, true, {0, 0, 1, 0, 1.0, storedPath("r\xE9sum\xC3\xA9")}},
    // Word and length limits.
    {"an eleventh word is ignored", markedLine("CPU SSE A B C D E G H RAM"), Cpu::SseSse2, true, {0, 0, 1, 0, 1.0, "tarne_mark"}},
    {"an option as the tenth word is ignored", markedLine("CPU SSE A B C D E G T 5"), Cpu::SseSse2, true, {0, 0, 1, 0, 1.0, "tarne_mark"}},
    {"1023 characters", padded(markedLine("CPU SSE"), 1023), Cpu::SseSse2, true, {0, 0, 1, 0, 1.0, "tarne_mark"}},
    {"1024 characters", padded(markedLine("CPU SSE"), 1024), Cpu::SseSse2, false, refused},
    {"a word of 255 characters", markedLine("CPU SSE F ") + std::string(255, 'A'), Cpu::SseSse2, true, {0, 0, 1, 0, 1.0, std::string(255, 'A')}},
    {"a lower-case path of 255 characters", markedLine("CPU SSE F ") + std::string(255, 'a'), Cpu::SseSse2, true, {0, 0, 1, 0, 1.0, storedPath(std::string(255, 'a'))}},
    {"a word of 256 characters", markedLine("CPU SSE F ") + std::string(256, 'A'), Cpu::SseSse2, false, refused},
    // The processor.
    {"SSE2 word without SSE2", markedLine("CPU SSE2"), Cpu::Pentium3, false, refused},
    {"3DNOW word without 3DNow!", markedLine("CPU 3DNOW"), Cpu::Pentium3, false, refused},
    {"SSE word on an SSE-only processor", markedLine("CPU SSE"), Cpu::Pentium3, true, {0, 0, 1, 0, 1.0, "tarne_mark"}},
    {"no set word on a 3DNow!-only processor", markedLine("CPU"), Cpu::Only3dnow, false, refused},
    {"SSE word on a 3DNow!-only processor", markedLine("CPU SSE"), Cpu::Only3dnow, false, refused},
    {"3DNOW word on a 3DNow!-only processor", markedLine("RAM 3DNOW"), Cpu::Only3dnow, true, {8, 0, 4, 0, 1024.0, "tarne_mark"}},
    {"SSE not enabled by the system", markedLine("CPU SSE"), Cpu::SseNotEnabled, false, refused},
    {"no set word with SSE not enabled", markedLine("CPU"), Cpu::SseNotEnabled, false, refused},
    {"a processor with none of the sets", markedLine("CPU"), Cpu::NoSets, false, refused},
};

class CommandLine : public ::testing::TestWithParam<Row> {
protected:
    void SetUp() override { fake::reset(); }
    void TearDown() override { fake::reset(); }
};

TEST_P(CommandLine, BuildsTheRunOrRefuses)
{
    const Row& row = GetParam();
    fake::state.processor = processorFor(row.cpu);

    const int started = startWith(row.line);

    if (!row.accepted) {
        EXPECT_EQ(started, 0);
        EXPECT_EQ(shellState.tablesAllocated, 0);
        EXPECT_TRUE(fake::state.live.empty()) << "a refusal leaves nothing allocated";
        return;
    }
    ASSERT_EQ(started, 1);
    const Accepted& want = row.expected;
    EXPECT_EQ(runConfig.modeNumber, want.mode);
    EXPECT_EQ(runConfig.doublePrecision, want.doublePrecision);
    EXPECT_EQ(runConfig.selectedSse, (want.labels & 1) ? 1 : 0);
    EXPECT_EQ(runConfig.selectedSse2, (want.labels & 2) ? 1 : 0);
    EXPECT_EQ(runConfig.selected3dnow, (want.labels & 4) ? 1 : 0);
    EXPECT_EQ(runConfig.durationLimit, want.duration);
    EXPECT_EQ(benchState.blockCount, want.blockCount);
    EXPECT_EQ(std::string(runConfig.reportPath), want.reportPath);
    EXPECT_EQ(shellState.runState, Prepare);
    EXPECT_EQ(shellState.exitAfterFinish, 1);
    EXPECT_EQ(shellState.tablesAllocated, 1);
}

INSTANTIATE_TEST_SUITE_P(Rules, CommandLine, ::testing::ValuesIn(rows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c) {
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             }
                             return name;
                         });

class StartModule : public ::testing::Test {
protected:
    void SetUp() override { fake::reset(); }
    void TearDown() override { fake::reset(); }
};

TEST_F(StartModule, TheLineIsUpperCasedInPlace)
{
    const std::string lowered = lowerCase(markerWord()) + " cpu sse2 f r.txt";
    std::vector<char> line(lowered.begin(), lowered.end());
    line.push_back('\0');
    ASSERT_EQ(startModule(nullptr, line.data(), 0), 1);
    EXPECT_EQ(std::string(line.data()), markedLine("CPU SSE2 F R.TXT"));
    EXPECT_EQ(std::string(runConfig.reportPath), storedPath("r.txt"));
}

// Refusals that come before the processor is asked anything.
struct EarlyRefusal {
    const char* name;
    std::string line;
    bool windowFails;
};

const EarlyRefusal earlyRefusals[] = {
    {"AMarkerRefusalComesBeforeTheWindowAndTheProbe", markerWord() + "X CPU SSE", false},
    {"AWindowThatCannotBeCreatedRefuses", markedLine("CPU SSE"), true},
};

class RefusedBeforeTheProbe : public ::testing::TestWithParam<EarlyRefusal> {
protected:
    void SetUp() override { fake::reset(); }
    void TearDown() override { fake::reset(); }
};

TEST_P(RefusedBeforeTheProbe, CreatesNoWindowAndIdentifiesNothing)
{
    fake::state.windowFails = GetParam().windowFails;
    EXPECT_EQ(startWith(GetParam().line), 0);
    EXPECT_EQ(fake::state.windowsCreated, 0);
    EXPECT_EQ(fake::state.identifyCalls, 0);
    EXPECT_TRUE(fake::state.live.empty());
}

INSTANTIATE_TEST_SUITE_P(CommandLineRefusal, RefusedBeforeTheProbe, ::testing::ValuesIn(earlyRefusals),
                         [](const ::testing::TestParamInfo<EarlyRefusal>& info) { return std::string(info.param.name); });

} // namespace
