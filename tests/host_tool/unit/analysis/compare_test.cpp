// compare's decision: per case the ratio of the medians new/old, the rank
// test over the runs' figures and its verdict, and whether a case got slower
// than the threshold allows or lost its figure (exit 1). The p-values and
// intervals expected were computed with scipy and numpy.
#include "host_tool/analysis/compare.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using host_tool::CaseSpec;
using host_tool::InstructionSet;

const CaseSpec cpuSse{host_tool::Test::Cpu, InstructionSet::Sse, 0};
const CaseSpec ramSse4K{host_tool::Test::Ram, InstructionSet::Sse, 4};

host_tool::ResultsFile fileWith(const CaseSpec& spec, std::optional<double> median, const char* path)
{
    host_tool::ResultsFile file;
    file.path = path;
    host_tool::CaseSummary summary;
    summary.spec = spec;
    summary.median = summary.min = summary.max = median;
    file.cases.push_back(summary);
    return file;
}

// The table line of a case.
std::string rowOf(const std::string& table, const std::string& name)
{
    const std::string::size_type at = table.find("\n" + name + " ");
    return at == std::string::npos ? std::string() : table.substr(at + 1, table.find('\n', at + 1) - at - 1);
}

struct Compared {
    const char* name;
    std::optional<double> oldMedian; // none: no figure
    std::optional<double> newMedian;
    double thresholdPercent;
    bool slowdown; // exit code 1
    const char* row;
};

TEST(Compare, RatiosAgainstTheThreshold)
{
    const Compared cases[] = {
        {"faster", 1000, 1100, 5, false,
         "CPU SSE           MFLOP/s        1000.0       1100.0   1.100       -  -              too few runs"},
        {"equal", 1000, 1000, 5, false,
         "CPU SSE           MFLOP/s        1000.0       1000.0   1.000       -  -              too few runs"},
        {"slower within the threshold", 1000, 951, 5, false,
         "CPU SSE           MFLOP/s        1000.0        951.0   0.951       -  -              too few runs"},
        {"slower beyond it", 1000, 949, 5, true,
         "CPU SSE           MFLOP/s        1000.0        949.0   0.949       -  -              too few runs  SLOWER"},
        {"exactly at the threshold", 1000, 500, 50, false,
         "CPU SSE           MFLOP/s        1000.0        500.0   0.500       -  -              too few runs"},
        {"just beyond it", 1000, 499.9, 50, true,
         "CPU SSE           MFLOP/s        1000.0        499.9   0.500       -  -              too few runs  SLOWER"},
        {"threshold 0: any slowdown", 1000, 999.9, 0, true,
         "CPU SSE           MFLOP/s        1000.0        999.9   1.000       -  -              too few runs  SLOWER"},
        {"a figure lost", 1000, std::nullopt, 50, true,
         "CPU SSE           MFLOP/s        1000.0            -       -       -  -              -             NO FIGURE in new"},
        {"no old figure", std::nullopt, 900, 5, false,
         "CPU SSE           MFLOP/s             -        900.0       -       -  -              -             no old figure"},
        {"no figure in either", std::nullopt, std::nullopt, 5, false,
         "CPU SSE           MFLOP/s             -            -       -       -  -              -             no old figure"},
    };
    for (const Compared& c : cases) {
        SCOPED_TRACE(c.name);
        const host_tool::Comparison comparison = host_tool::compareResults(
            fileWith(cpuSse, c.oldMedian, "old.json"), fileWith(cpuSse, c.newMedian, "new.json"), c.thresholdPercent);
        EXPECT_EQ(comparison.slowdown, c.slowdown);
        EXPECT_EQ(rowOf(comparison.table, "CPU SSE"), c.row) << comparison.table;
    }
}

host_tool::ResultsFile fileWithRuns(const std::vector<double>& figures, double median, const char* path)
{
    host_tool::ResultsFile file = fileWith(cpuSse, median, path);
    file.cases[0].figures = figures;
    return file;
}

struct Tested {
    const char* name;
    std::vector<double> oldFigures;
    double oldMedian;
    std::vector<double> newFigures;
    double newMedian;
    double alpha;
    host_tool::Verdict verdict;
    bool slowdown; // exit code 1, with a threshold of 5 %
    const char* row;
};

TEST(Compare, VerdictsOfTheRankTest)
{
    using host_tool::Verdict;
    const std::vector<double> old5 = {1000, 1002, 1004, 1006, 1008};
    const Tested cases[] = {
        {"significantly slower beyond the threshold", old5, 1004, {900, 902, 904, 906, 908}, 904, 0.05,
         Verdict::Slower, true,
         "CPU SSE           MFLOP/s        1004.0        904.0   0.900   0.008  0.895-0.906    slower        SLOWER"},
        {"significantly slower within the threshold", {1000, 1001, 1002, 1003, 1004}, 1002, {980, 981, 982, 983, 984},
         982, 0.05, Verdict::Slower, false,
         "CPU SSE           MFLOP/s        1002.0        982.0   0.980   0.008  0.977-0.983    slower"},
        {"significantly faster", old5, 1004, {1100, 1102, 1104, 1106, 1108}, 1104, 0.05, Verdict::Faster, false,
         "CPU SSE           MFLOP/s        1004.0       1104.0   1.100   0.008  1.093-1.106    faster"},
        {"noisy: the medians 12 % apart, the test sees no difference", {1000, 1100, 900, 1050, 950}, 1000,
         {850, 1090, 880, 1060, 800}, 880, 0.05, Verdict::Same, false,
         "CPU SSE           MFLOP/s        1000.0        880.0   0.880   0.421  0.773-1.147    same"},
        {"three a side cannot reach 0.05: the threshold decides", {1000, 1002, 1004}, 1002, {900, 902, 904}, 902,
         0.05, Verdict::TooFewRuns, true,
         "CPU SSE           MFLOP/s        1002.0        902.0   0.900       -  -              too few runs  SLOWER"},
        {"three a side within the threshold", {1000, 1002, 1004}, 1002, {980, 982, 984}, 982, 0.05,
         Verdict::TooFewRuns, false,
         "CPU SSE           MFLOP/s        1002.0        982.0   0.980       -  -              too few runs"},
        {"three a side at 0.1: the smallest p, 2/20, is not below it", {1000, 1002, 1004}, 1002, {900, 902, 904},
         902, 0.1, Verdict::TooFewRuns, true,
         "CPU SSE           MFLOP/s        1002.0        902.0   0.900       -  -              too few runs  SLOWER"},
        {"three and five can: 2/56 < 0.05", {1000, 1002, 1004}, 1002, {900, 902, 904, 906, 908}, 904, 0.05,
         Verdict::Slower, true,
         "CPU SSE           MFLOP/s        1002.0        904.0   0.902   0.036  0.896-0.908    slower        SLOWER"},
        {"four a side cannot reach 0.01", {1000, 1002, 1004, 1006}, 1003, {900, 902, 904, 906}, 903, 0.01,
         Verdict::TooFewRuns, true,
         "CPU SSE           MFLOP/s        1003.0        903.0   0.900       -  -              too few runs  SLOWER"},
    };
    for (const Tested& c : cases) {
        SCOPED_TRACE(c.name);
        const host_tool::Comparison comparison =
            host_tool::compareResults(fileWithRuns(c.oldFigures, c.oldMedian, "old.json"),
                                      fileWithRuns(c.newFigures, c.newMedian, "new.json"), 5, c.alpha);
        ASSERT_EQ(comparison.cases.size(), 1u);
        EXPECT_EQ(comparison.cases[0].verdict, c.verdict);
        EXPECT_EQ(comparison.slowdown, c.slowdown);
        EXPECT_EQ(rowOf(comparison.table, "CPU SSE"), c.row) << comparison.table;
    }
}

// A case that new no longer has fails the comparison: a sweep that lost a
// case must not pass as one that kept its speed. A case only in new does not.
TEST(Compare, ACaseMissingFromNewFailsOneOnlyInNewDoesNot)
{
    const host_tool::Comparison comparison = host_tool::compareResults(
        fileWith(cpuSse, 1000, "old.json"), fileWith(ramSse4K, 2000, "new.json"), 5);
    EXPECT_TRUE(comparison.slowdown);
    ASSERT_EQ(comparison.cases.size(), 2u);
    EXPECT_TRUE(comparison.cases[0].slowdown);
    EXPECT_FALSE(comparison.cases[1].slowdown);
    EXPECT_EQ(comparison.table.substr(0, comparison.table.find("\n\n")),
              "old: old.json\nnew: new.json\n"
              "ratio: new median / old median; below 0.950 it counts as a slowdown (exit code 1) where the verdict "
              "is slower or too few runs\n"
              "p: two-sided Mann-Whitney U test over the runs' final figures; below 0.05 the verdict is slower or "
              "faster, otherwise same\n"
              "95 % interval: of the ratio, by Hodges-Lehmann over the logarithms of the figures\n"
              "too few runs: no ordering of so few runs a side can reach p < 0.05; the ratio of the medians alone "
              "decides");
    EXPECT_EQ(rowOf(comparison.table, "CPU SSE"),
              "CPU SSE           MFLOP/s        1000.0            -       -       -  -              -             MISSING in new");
    EXPECT_EQ(rowOf(comparison.table, "RAM SSE 4K"),
              "RAM SSE 4K        MB/s                -       2000.0       -       -  -              -             only in new");
}

TEST(Compare, ACaseThatFailedInNewFailsWhateverItsFigure)
{
    host_tool::ResultsFile older = fileWith(cpuSse, 1000, "old.json");
    host_tool::ResultsFile newer = fileWith(cpuSse, 1100, "new.json");
    newer.cases[0].failed = true;
    host_tool::Comparison comparison = host_tool::compareResults(older, newer, 5);
    EXPECT_TRUE(comparison.slowdown);
    EXPECT_EQ(comparison.cases[0].note, "FAILED in new");
    // Failed on both sides: no change that new brought.
    older.cases[0].failed = true;
    comparison = host_tool::compareResults(older, newer, 5);
    EXPECT_FALSE(comparison.slowdown);
}

TEST(Compare, TooFewRunsSaysHowManyALetTheTestDecide)
{
    struct Case {
        double alpha;
        int runs; // the smallest n with 2 / C(2n, n) < alpha
    };
    for (const Case& c : {Case{0.1, 4}, Case{0.05, 4}, Case{0.01, 5}, Case{0.001, 7}}) {
        EXPECT_EQ(host_tool::runsToDecide(c.alpha), c.runs) << c.alpha;
    }
    const host_tool::Comparison comparison =
        host_tool::compareResults(fileWithRuns({1000, 1002, 1004}, 1002, "old.json"),
                                  fileWithRuns({980, 982, 984}, 982, "new.json"), 5);
    EXPECT_NE(comparison.table.find("\n4 runs a side let the test decide at p < 0.05 (tarne_host run -r 4); CPU SSE "
                                    "has 3 and 3\n"),
              std::string::npos)
        << comparison.table;
    const host_tool::Comparison decided =
        host_tool::compareResults(fileWithRuns({1000, 1002, 1004, 1006, 1008}, 1004, "old.json"),
                                  fileWithRuns({980, 982, 984, 986, 988}, 984, "new.json"), 5);
    EXPECT_EQ(decided.table.find("runs a side let the test decide"), std::string::npos) << decided.table;
}

// A microcode update moves figures as much as a kernel does: named.
TEST(Compare, AnotherMicrocodeIsNamed)
{
    host_tool::ResultsFile older = fileWith(cpuSse, 1000, "old.json");
    host_tool::ResultsFile newer = fileWith(cpuSse, 1000, "new.json");
    older.fingerprint = host_tool::Fingerprint{};
    newer.fingerprint = host_tool::Fingerprint{};
    older.fingerprint->microcode = "0xa0011d1";
    newer.fingerprint->microcode = "0xa0011d5";
    const host_tool::Comparison comparison = host_tool::compareResults(older, newer, 5);
    ASSERT_EQ(comparison.differences.size(), 1u);
    EXPECT_EQ(host_tool::differenceText(comparison.differences[0]), "microcode (old: 0xa0011d1; new: 0xa0011d5)");
}

} // namespace
