// compare on hand-made result files with known ratios and runs: the verdicts
// of the rank test, the exit codes they lead to, and the JSON of --json.
#include "tool_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A result file of the documented shape, with the given cases.
std::string resultsFile(const std::string& cases)
{
    // The cases text goes in unquoted and unchecked, so a caller can also pass a case with a wrong
    // type, as the unreadable-files test does. An empty string gives an empty array.
    return R"({"format": "tarne_host results", "version": 1, "caches": [], "cases": [)" + cases + "]}";
}

// Test and set are quoted here, but sizeKb and median are pasted as JSON text: "1000" becomes a
// number and "null" a JSON null. The runs array stays empty, so compare has medians but no run
// figures, and a case that has a figure in both files gets "too few runs".
std::string caseEntry(const std::string& test, const std::string& set, const std::string& sizeKb,
                      const std::string& median, bool failed = false)
{
    // Any test other than RAM gets MFLOP/s, CACHE included, and the expected table rows rely on
    // that.
    const std::string unit = test == "RAM" ? "MB/s" : "MFLOP/s";
    return R"({"test": ")" + test + R"(", "set": ")" + set + R"(", "sizeKb": )" + sizeKb + R"(, "unit": ")" + unit
           + R"(", "failed": )" + (failed ? "true" : "false") + R"(, "aggregate": {"count": 1, "median": )" + median
           + R"(, "min": )" + median + R"(, "max": )" + median + R"(}, "runs": []})";
}

// A case with runs: one run record per final figure, the median given.
std::string caseWithRuns(const std::vector<std::string>& finals, const std::string& median)
{
    // The median is not worked out from the finals: the caller must give one that matches them, or
    // the ratio and the rank test would describe different data.
    std::string runs;
    for (size_t i = 0; i < finals.size(); ++i) {
        // Repetitions count from 1. The std::string in the middle is needed because two plain
        // literals cannot be joined with +.
        runs += (i == 0 ? "" : ", ") + std::string(R"({"repetition": )") + std::to_string(i + 1)
                + R"(, "outcome": "ok", "final": )" + finals[i] + "}";
    }
    // The null size is why these cases appear in the table as "CPU SSE2", with no size after the
    // set.
    return R"({"test": "CPU", "set": "SSE2", "sizeKb": null, "unit": "MFLOP/s", "failed": false, "aggregate": )"
           R"({"count": )" + std::to_string(finals.size()) + R"(, "median": )" + median + R"(, "min": )" + median
           + R"(, "max": )" + median + R"(}, "runs": [)" + runs + "]}";
}

// The table line of a case.
std::string rowOf(const std::string& table, const std::string& name)
{
    // The newline ties the name to the start of a line, and the blank after it keeps "CPU SSE"
    // from matching a "CPU SSE2" row. A row on the very first line of the text would not be found,
    // as no newline precedes it.
    const std::string::size_type at = table.find("\n" + name + " ");
    if (at == std::string::npos) {
        // An absent row gives an empty string, which equals no expected row, so the comparison in
        // the test fails and shows it.
        return std::string();
    }
    // The line is returned without its newline. In "h\nCPU SSE x\n" at is 1 and the next newline
    // is at 11, so 11 - 1 - 1 = 9 characters are taken. If no newline follows, npos makes the
    // count huge and substr stops at the end of the text.
    return table.substr(at + 1, table.find('\n', at + 1) - at - 1);
}

// GoogleTest builds a new fixture for each test, so each starts with its own folder and fresh
// copies of old.json and new.json, and may add files without disturbing the others.
class Compare : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Together the two files cover a case that got slower (1000 to 900), one that got faster
        // (2000 to 2100), one found only in the old file and one found only in the new. The size
        // 1048576 KB is shown as 1G.
        writeFile(dir.file("old.json"), resultsFile(caseEntry("CPU", "SSE", "null", "1000") + ","
                                                    + caseEntry("RAM", "SSE", "4", "2000") + ","
                                                    + caseEntry("RAM", "SSE2", "1048576", "500")));
        writeFile(dir.file("new.json"), resultsFile(caseEntry("CPU", "SSE", "null", "900") + ","
                                                    + caseEntry("RAM", "SSE", "4", "2100") + ","
                                                    + caseEntry("CACHE", "SSE2", "64", "700")));
    }
    ScratchDir dir;
};

TEST_F(Compare, RatiosCasesInOneFileAndASlowdownBeyondTheThreshold)
{
    // The drop of CPU SSE is 10 %, beyond the 5 % given here. RAM SSE2 1G is missing from the new
    // file, which counts as a slowdown as well, so the exit code alone does not tell which of the
    // two caused it; the rows do.
    const ToolResult result = runTool({{"compare", "old.json", "new.json", "--threshold", "5"}}, dir);
    ASSERT_TRUE(result.ended);
    EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
    EXPECT_EQ(rowOf(result.out, "CPU SSE"), "CPU SSE           MFLOP/s        1000.0        900.0   0.900       -  -              too few runs  SLOWER");
    EXPECT_EQ(rowOf(result.out, "RAM SSE 4K"), "RAM SSE 4K        MB/s           2000.0       2100.0   1.050       -  -              too few runs");
    EXPECT_EQ(rowOf(result.out, "RAM SSE2 1G"), "RAM SSE2 1G       MB/s            500.0            -       -       -  -              -             MISSING in new");
    EXPECT_EQ(rowOf(result.out, "CACHE SSE2 64K"), "CACHE SSE2 64K    MFLOP/s             -        700.0       -       -  -              -             only in new");
}

TEST_F(Compare, ASlowdownWithinTheThresholdExitsWithZero)
{
    // The drop is 10 % against a threshold of 10.5, which keeps the case clear of rounding at the
    // limit itself. The CACHE case exists only in the new file and must not raise the exit code.
    writeFile(dir.file("before.json"), resultsFile(caseEntry("CPU", "SSE", "null", "1000")));
    writeFile(dir.file("after.json"), resultsFile(caseEntry("CPU", "SSE", "null", "900") + ","
                                                  + caseEntry("CACHE", "SSE2", "64", "700")));
    const ToolResult result = runTool({{"compare", "before.json", "after.json", "--threshold", "10.5"}}, dir);
    ASSERT_TRUE(result.ended);
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_EQ(rowOf(result.out, "CPU SSE"), "CPU SSE           MFLOP/s        1000.0        900.0   0.900       -  -              too few runs");
}

TEST_F(Compare, AFigureLostInTheNewFileCountsAsSlowdown)
{
    // The case is present but failed and has a null median, so there is no ratio to hold against
    // the threshold. Even a threshold of 50 % does not excuse it: a lost figure exits with 1.
    writeFile(dir.file("lost.json"), resultsFile(caseEntry("CPU", "SSE", "null", "null", true)));
    writeFile(dir.file("before.json"), resultsFile(caseEntry("CPU", "SSE", "null", "1000")));
    const ToolResult result = runTool({{"compare", "before.json", "lost.json", "--threshold", "50"}}, dir);
    ASSERT_TRUE(result.ended);
    EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
    EXPECT_EQ(rowOf(result.out, "CPU SSE"), "CPU SSE           MFLOP/s        1000.0            -       -       -  -              -             NO FIGURE in new");
}

TEST_F(Compare, UnreadableFilesExitWithTwo)
{
    // Four ways to fail: a file that is never written, JSON cut short, a version the reader does
    // not know, and a number where the test's name belongs. Exit code 2 keeps them apart from a
    // slowdown, which gives 1.
    writeFile(dir.file("not-json.json"), "{\"format\": ");
    writeFile(dir.file("other.json"), R"({"format": "tarne_host results", "version": 3, "caches": [], "cases": []})");
    writeFile(dir.file("wrong-type.json"), resultsFile(R"({"test": 7})"));
    for (const char* file : {"missing.json", "not-json.json", "other.json", "wrong-type.json"}) {
        const ToolResult result = runTool({{"compare", "old.json", file}}, dir);
        ASSERT_TRUE(result.ended);
        EXPECT_EQ(result.exitCode, 2) << file << ": " << result.out << result.err;
        EXPECT_NE(result.err.find("tarne_host: "), std::string::npos) << file << ": " << result.err;
    }
}

// Finals and medians are JSON text for caseWithRuns. The row is compared as a whole line, so
// column widths and the absence of trailing blanks matter too.
struct Verdict {
    const char* name;
    std::vector<std::string> oldFinals;
    std::string oldMedian;
    std::vector<std::string> newFinals;
    std::string newMedian;
    std::vector<std::string> options; // after the two files
    int exitCode;
    const char* row;
};

// The real program on files with runs: the test decides where it can, the
// threshold on the medians where the runs are too few; only a slowdown beyond
// the threshold exits with 1.
TEST(CompareRuns, VerdictsAndExitCodes)
{
    // Every figure here lies above every figure of the slower set (1000 against 908) and below
    // every one of the faster set (1008 against 1100). With five runs a side that is the strongest
    // result possible, p = 2/252, shown as 0.008.
    const std::vector<std::string> old5 = {"1000", "1002", "1004", "1006", "1008"};
    // The noisy case falls by 12 %, beyond the default 5 %, yet exits with 0 because p is 0.421
    // and the interval 0.773-1.147 contains 1. Runs are too few when even complete separation
    // could not reach alpha: three a side give at best 2/20 = 0.1, above 0.05. Four a side give
    // 2/70 = 0.029, enough for 0.05 but not for 0.01.
    const Verdict cases[] = {
        {"significantly slower, beyond the threshold", old5, "1004", {"900", "902", "904", "906", "908"}, "904", {},
         1, "CPU SSE2          MFLOP/s        1004.0        904.0   0.900   0.008  0.895-0.906    slower        SLOWER"},
        {"significantly slower, within the threshold", old5, "1004", {"900", "902", "904", "906", "908"}, "904",
         {"--threshold", "12"}, 0,
         "CPU SSE2          MFLOP/s        1004.0        904.0   0.900   0.008  0.895-0.906    slower"},
        {"significantly faster", old5, "1004", {"1100", "1102", "1104", "1106", "1108"}, "1104", {}, 0,
         "CPU SSE2          MFLOP/s        1004.0       1104.0   1.100   0.008  1.093-1.106    faster"},
        {"noisy, the same", {"1000", "1100", "900", "1050", "950"}, "1000", {"850", "1090", "880", "1060", "800"},
         "880", {}, 0, "CPU SSE2          MFLOP/s        1000.0        880.0   0.880   0.421  0.773-1.147    same"},
        {"too few runs: the threshold decides, beyond it", {"1000", "1002", "1004"}, "1002", {"900", "902", "904"},
         "902", {}, 1,
         "CPU SSE2          MFLOP/s        1002.0        902.0   0.900       -  -              too few runs  SLOWER"},
        {"too few runs: within the threshold", {"1000", "1002", "1004"}, "1002", {"900", "902", "904"}, "902",
         {"--threshold", "12"}, 0,
         "CPU SSE2          MFLOP/s        1002.0        902.0   0.900       -  -              too few runs"},
        {"a stricter alpha needs more runs", {"1000", "1002", "1004", "1006"}, "1003", {"900", "902", "904", "906"},
         "903", {"--alpha", "0.01"}, 1,
         "CPU SSE2          MFLOP/s        1003.0        903.0   0.900       -  -              too few runs  SLOWER"},
    };
    for (const Verdict& c : cases) {
        // All verdicts share one test, so the trace is what names the failing case.
        SCOPED_TRACE(c.name);
        // A new folder for each verdict keeps files of the previous one from being read by
        // mistake.
        ScratchDir dir;
        writeFile(dir.file("old.json"), resultsFile(caseWithRuns(c.oldFinals, c.oldMedian)));
        writeFile(dir.file("new.json"), resultsFile(caseWithRuns(c.newFinals, c.newMedian)));
        std::vector<std::string> words = {"compare", "old.json", "new.json"};
        words.insert(words.end(), c.options.begin(), c.options.end());
        const ToolResult result = runTool({words}, dir);
        ASSERT_TRUE(result.ended);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.out << result.err;
        EXPECT_EQ(rowOf(result.out, "CPU SSE2"), c.row) << result.out;
    }
}

// --json: the table's findings in full precision, beside the table.
TEST(CompareRuns, JsonHoldsTheTestAndTheInterval)
{
    ScratchDir dir;
    // RAM SSE 4K is left out of the new file on purpose, to show how a case without a counterpart
    // is written.
    writeFile(dir.file("old.json"),
              resultsFile(caseWithRuns({"1000", "1002", "1004", "1006", "1008"}, "1004") + ","
                          + caseEntry("RAM", "SSE", "4", "2000")));
    writeFile(dir.file("new.json"), resultsFile(caseWithRuns({"900", "902", "904", "906", "908"}, "904")));
    const ToolResult result = runTool({{"compare", "old.json", "new.json", "--json", "c.json"}}, dir);
    ASSERT_TRUE(result.ended);
    EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
    const nlohmann::json document = readJson(dir.file("c.json"));
    EXPECT_EQ(document["format"], "tarne_host comparison");
    EXPECT_EQ(document["version"], 1);
    EXPECT_EQ(document["old"], "old.json");
    // No options were given for these two, so they are the defaults, recorded in the document.
    EXPECT_EQ(document["alpha"], 0.05);
    EXPECT_EQ(document["thresholdPercent"], 5.0);
    EXPECT_TRUE(document["slowdown"].get<bool>());
    // This must be an ASSERT: the const operator[] of nlohmann::json does not check an array
    // index, and elements 0 and 1 are read below.
    ASSERT_EQ(document["cases"].size(), 2u);
    const nlohmann::json& cpu = document["cases"][0];
    EXPECT_EQ(cpu["test"], "CPU");
    EXPECT_EQ(cpu["set"], "SSE2");
    EXPECT_EQ(cpu["oldRuns"], 5);
    EXPECT_EQ(cpu["newRuns"], 5);
    EXPECT_EQ(cpu["method"], "exact");
    // U counts the pairs in which the old figure is above the new one. Here that is all 5 * 5 =
    // 25. Of the C(10,5) = 252 ways to share out the ranks, only complete separation in one
    // direction or the other is this extreme, hence 2/252.
    EXPECT_EQ(cpu["u"], 25.0);
    // scipy.stats.mannwhitneyu: 2/252; the interval: exp of the 3rd and 23rd
    // of the 25 ordered differences of the logarithms.
    EXPECT_NEAR(cpu["pValue"].get<double>(), 2.0 / 252, 1e-15);
    // The ratio is that of the medians, while the limits come from single pairs of runs. The
    // lowest pairs are 900/1008, 900/1006 and 902/1008, the third being the lower limit; the
    // highest are 908/1000, 908/1002 and 906/1000, the third being the upper one. The limits pass
    // through logarithm and exponential, so they get a wider tolerance than a single division.
    EXPECT_NEAR(cpu["ratio"].get<double>(), 904.0 / 1004, 1e-15);
    EXPECT_NEAR(cpu["ratioLow"].get<double>(), 902.0 / 1008, 1e-12);
    EXPECT_NEAR(cpu["ratioHigh"].get<double>(), 906.0 / 1000, 1e-12);
    // The verdict is the rank test's finding; the note in capitals also needs the drop to be
    // beyond the threshold.
    EXPECT_EQ(cpu["verdict"], "slower");
    EXPECT_TRUE(cpu["slowdown"].get<bool>());
    EXPECT_EQ(cpu["note"], "SLOWER");
    const nlohmann::json& ram = document["cases"][1];
    // With one side absent there is nothing to test, so verdict and p-value are null rather than
    // some number, yet the case still counts as a slowdown.
    EXPECT_TRUE(ram["inOld"].get<bool>());
    EXPECT_FALSE(ram["inNew"].get<bool>());
    EXPECT_TRUE(ram["verdict"].is_null());
    EXPECT_TRUE(ram["pValue"].is_null());
    EXPECT_TRUE(ram["slowdown"].get<bool>());
    EXPECT_EQ(ram["note"], "MISSING in new");
}

TEST(CompareRuns, BadAlphaOrAnUnwritableJsonExitWithTwo)
{
    ScratchDir dir;
    writeFile(dir.file("old.json"), resultsFile(caseEntry("CPU", "SSE", "null", "1000")));
    // The file is compared with itself, so no slowdown can arise and the exit code comes from the
    // bad option or the output path alone. Each command ends with the offending value, which the
    // failure messages print through back().
    const std::vector<std::vector<std::string>> commands = {
        {"compare", "old.json", "old.json", "--alpha", "0"},
        {"compare", "old.json", "old.json", "--alpha", "0.6"},
        {"compare", "old.json", "old.json", "--alpha", "often"},
        {"compare", "old.json", "old.json", "--json", "no-such-folder/c.json"},
    };
    for (const std::vector<std::string>& words : commands) {
        const ToolResult result = runTool({words}, dir);
        ASSERT_TRUE(result.ended);
        EXPECT_EQ(result.exitCode, 2) << words.back() << ": " << result.out << result.err;
        EXPECT_FALSE(result.err.empty()) << words.back();
    }
}

} // namespace

namespace {

// A result file of one CPU case whose machine and build are as given; the
// clock's facts (power, hypervisor, microcode) as JSON members, or none.
std::string fileOfMachine(const std::string& processor, long long memoryKb, const std::string& sha256,
                          const std::string& pinnedCore, const std::string& clock = "")
{
    // The clock text is pasted in after the module member, so it must begin with a comma when it
    // is not empty. Name and kernel of the system are fixed, so they differ only from a file that
    // has no fingerprint.
    const std::string fingerprint = R"({"processor": {"name": ")" + processor + R"("}, "memory": {"totalKb": )"
                                    + std::to_string(memoryKb) + R"(}, "os": {"name": "Debian", "kernel": "6.1"}, )"
                                    R"("module": {"sha256": ")" + sha256 + R"("})" + clock + "}";
    // The pinned core is JSON text, "null" for none. The one case has the same median in each
    // file, so its ratio is 1 and the exit code depends on the machine check alone.
    return R"({"format": "tarne_host results", "version": 1, "pinnedCore": )" + pinnedCore
           + R"(, "fingerprint": )" + fingerprint + R"(, "caches": [], "cases": [)"
           + caseEntry("CPU", "SSE", "null", "1000") + "]}";
}

struct Apples {
    const char* name;
    std::string older;
    std::string newer;
    std::vector<std::string> extra; // options
    int exitCode;
    std::string line; // the header's line of differences, "" for none; with exit code 2, what stderr says
};

TEST(CompareMachines, TheHeaderNamesWhatTellsTheFilesApartAndSameMachineRefuses)
{
    // In KB, as totalKb is: 24 * 1024 * 1024 KB are 24 GiB.
    const long long gib24 = 24LL * 1024 * 1024;
    const std::string base = fileOfMachine("AMD EPYC", gib24, "aa11", "null");
    // Memory that is 30000 KB smaller, about 29 MiB, is still the same memory. A fact recorded in
    // one file only is a difference, while one absent from both is not listed. With
    // --same-machine, processor and memory lead to a refusal, even when merely not recorded;
    // another module does not, since comparing two builds on one machine is the usual purpose.
    const Apples cases[] = {
        {"the same machine and build", base, fileOfMachine("AMD EPYC", gib24 - 30000, "aa11", "null"), {}, 0, ""},
        {"another build, pinned", base, fileOfMachine("AMD EPYC", gib24, "bb22", "3"), {}, 0,
         "the files differ in: module (old: aa11; new: bb22); pinning (old: none; new: core 3)\n"},
        {"another machine", base, fileOfMachine("Intel Xeon", 16LL * 1024 * 1024, "aa11", "null"), {}, 0,
         "the files differ in: processor (old: AMD EPYC; new: Intel Xeon); memory (old: 24 GiB; new: 16 GiB)\n"},
        {"a file without a fingerprint", base, resultsFile(caseEntry("CPU", "SSE", "null", "1000")), {}, 0,
         "the files differ in: processor (old: AMD EPYC; new: not recorded); module (old: aa11; new: not recorded); "
         "os (old: Debian; new: not recorded); kernel (old: 6.1; new: not recorded); memory (old: 24 GiB; new: not "
         "recorded)\n"},
        {"the clock run another way", fileOfMachine("AMD EPYC", gib24, "aa11", "null",
                                                    R"(, "power": {"governor": "performance", "boost": "off"})"),
         fileOfMachine("AMD EPYC", gib24, "aa11", "null",
                       R"(, "power": {"governor": "powersave", "boost": "on"}, "hypervisor": {"vendor": "KVMKVMKVM"})"),
         {}, 0,
         "the files differ in: governor (old: performance; new: powersave); boost (old: off; new: on); hypervisor "
         "(old: not recorded; new: KVMKVMKVM)\n"},
        {"--same-machine with another build", base, fileOfMachine("AMD EPYC", gib24, "bb22", "null"),
         {"--same-machine"}, 0, "the files differ in: module (old: aa11; new: bb22)\n"},
        {"--same-machine with another machine", base, fileOfMachine("AMD EPYC", 16LL * 1024 * 1024, "aa11", "null"),
         {"--same-machine"}, 2,
         "tarne_host: not the same machine (--same-machine): memory (old: 24 GiB; new: 16 GiB)\n"},
        {"--same-machine with a file that does not say", base, resultsFile(caseEntry("CPU", "SSE", "null", "1000")),
         {"--same-machine"}, 2,
         "tarne_host: not the same machine (--same-machine): processor (old: AMD EPYC; new: not recorded); memory "
         "(old: 24 GiB; new: not recorded)\n"},
    };
    for (const Apples& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        writeFile(dir.file("old.json"), c.older);
        writeFile(dir.file("new.json"), c.newer);
        std::vector<std::string> arguments = {"compare", "old.json", "new.json", "--json", "c.json"};
        arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
        const ToolResult result = runTool({arguments}, dir);
        ASSERT_TRUE(result.ended);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.out << result.err;
        // A refusal writes its whole message to stderr and no table, so the checks of the header
        // and of c.json below do not apply.
        if (c.exitCode == 2) {
            EXPECT_EQ(result.err, c.line);
            EXPECT_EQ(result.out, "");
            continue;
        }
        const std::string::size_type at = result.out.find("the files differ in:");
        // The line is cut out with its newline, as the expected text has it. No such line gives
        // "", which is what a case without differences expects.
        EXPECT_EQ(at == std::string::npos ? "" : result.out.substr(at, result.out.find('\n', at) - at + 1), c.line)
            << result.out;
        const nlohmann::json differences = readJson(dir.file("c.json"))["differences"];
        // Each difference in the expected line has one opening parenthesis, so their number is the
        // number of JSON entries: "module (...); pinning (...)" gives 2. This holds only while no
        // name or value in the table contains a parenthesis itself.
        EXPECT_EQ(differences.size(), static_cast<size_t>(std::count(c.line.begin(), c.line.end(), '(')))
            << differences;
    }
}

} // namespace
