#pragma once
// Two result files side by side: per case the two medians and their ratio,
// a two-sided Mann-Whitney U test over the runs' final figures, an interval
// of the ratio, and a verdict.
#include "host_tool/analysis/machine_facts.h"
#include "host_tool/export/results_json.h"
#include "host_tool/stats/statistics.h"

#include <optional>
#include <string>
#include <vector>

namespace host_tool {

constexpr double defaultAlpha = 0.05;

// slower, faster, same: the test could decide at the chosen level, and did.
// too few runs: with so few runs a side even the most extreme ordering
// cannot reach that level, so the threshold on the medians decides.
enum class Verdict { None, Slower, Faster, Same, TooFewRuns };

const char* verdictName(Verdict verdict); // "" for None

struct CaseComparison {
    CaseSpec spec;
    bool inOld = false;
    bool inNew = false;
    std::optional<double> oldMedian;
    std::optional<double> newMedian;
    std::optional<double> ratio; // new median / old median
    int oldRuns = 0;             // final figures of each side
    int newRuns = 0;
    std::optional<RankTest> test; // over the figures, old as x and new as y
    // The interval of the ratio new/old: Hodges-Lehmann on the logarithms,
    // both ends or neither.
    std::optional<double> ratioLow;
    std::optional<double> ratioHigh;
    Verdict verdict = Verdict::None;
    bool slowdown = false; // counts for exit code 1
    std::string note;      // "SLOWER", "NO FIGURE in new", "MISSING in new", "FAILED in new", "only in new"
};

struct Comparison {
    std::string oldPath;
    std::string newPath;
    double thresholdPercent = 0;
    double alpha = defaultAlpha;
    std::vector<CaseComparison> cases;
    // What tells the two files' machines and builds apart (comparedFacts).
    std::vector<FactDifference> differences;
    // Why a file's sweep did not reach its end (unfinishedSweep); "" when it did.
    std::string oldUnfinished;
    std::string newUnfinished;
    std::string table;
    bool slowdown = false; // a case counts for exit code 1
};

// Higher figures are better for every test. A case counts as a slowdown
// (exit code 1) when it is missing from new, failed in new but not in old,
// lost its figure, or when its median ratio new/old is
// below 1 - thresholdPercent/100 and either the test finds it significantly
// slower (p < alpha) or the sides have too few runs for the test to decide.
// The interval's confidence is 1 - alpha, so that it agrees with the test.
Comparison compareResults(const ResultsFile& older, const ResultsFile& newer, double thresholdPercent,
                          double alpha = defaultAlpha);

// The fewest runs a side with which the test can find a difference at
// alpha: 4 at 0.05, as 2/70 is below it and 2/20 is not.
int runsToDecide(double alpha);

// The facts compare names when two files differ in them.
extern const std::vector<std::string> comparedFacts;

// "processor (old: A; new: B)": a difference as the table and the messages
// name it.
std::string differenceText(const FactDifference& difference);

} // namespace host_tool
