#include "host_tool/analysis/compare.h"

#include "host_tool/base/number_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace host_tool {

namespace {

const CaseSummary* findCase(const ResultsFile& results, const CaseSpec& spec)
{
    for (const CaseSummary& summary : results.cases) {
        if (sameCase(summary.spec, spec)) {
            return &summary;
        }
    }
    return nullptr;
}

bool allPositive(const std::vector<double>& figures)
{
    return std::all_of(figures.begin(), figures.end(), [](double figure) { return figure > 0; });
}

std::vector<double> logarithms(const std::vector<double>& figures)
{
    std::vector<double> logs;
    for (double figure : figures) {
        logs.push_back(std::log(figure));
    }
    return logs;
}

// The test, the interval and the verdict of a case with figures on both sides.
void testFigures(const CaseSummary& old, const CaseSummary& now, double alpha, CaseComparison& compared)
{
    compared.oldRuns = static_cast<int>(old.figures.size());
    compared.newRuns = static_cast<int>(now.figures.size());
    if (smallestPValue(compared.oldRuns, compared.newRuns) >= alpha) {
        compared.verdict = Verdict::TooFewRuns;
        return;
    }
    const RankTest test = mannWhitneyU(old.figures, now.figures);
    compared.test = test;
    if (allPositive(old.figures) && allPositive(now.figures)) {
        const std::optional<ShiftInterval> logInterval =
            hodgesLehmannInterval(logarithms(old.figures), logarithms(now.figures), alpha);
        if (logInterval) {
            compared.ratioLow = std::exp(logInterval->low);
            compared.ratioHigh = std::exp(logInterval->high);
        }
    }
    if (test.pValue >= alpha) {
        compared.verdict = Verdict::Same;
        return;
    }
    // U counts the pairs in which the old figure is the higher one: a
    // figure that fell, and a latency that rose, are the slower.
    const double pairs = static_cast<double>(compared.oldRuns) * static_cast<double>(compared.newRuns);
    const bool fell = test.u > pairs / 2;
    compared.verdict = fell != lowerIsBetter(old.spec.test) ? Verdict::Slower : Verdict::Faster;
}

CaseComparison compareCase(const CaseSummary& old, const CaseSummary* now, double lowest, double alpha)
{
    CaseComparison compared;
    compared.spec = old.spec;
    compared.inOld = true;
    compared.oldMedian = old.median;
    if (now == nullptr) {
        // A case the new sweep no longer has is no case that got better.
        compared.slowdown = true;
        compared.note = "MISSING in new";
        return compared;
    }
    compared.inNew = true;
    compared.newMedian = now->median;
    if (old.median && !now->median) {
        // A figure lost is worse than a slower one.
        compared.slowdown = true;
        compared.note = "NO FIGURE in new";
        return compared;
    }
    if (!old.median || *old.median <= 0) {
        compared.note = "no old figure";
        return compared;
    }
    const double ratio = *now->median / *old.median;
    compared.ratio = ratio;
    testFigures(old, *now, alpha, compared);
    const bool decidedSlower = compared.verdict == Verdict::Slower || compared.verdict == Verdict::TooFewRuns;
    compared.slowdown = decidedSlower && speedRatio(old.spec.test, ratio) < lowest;
    compared.note = compared.slowdown ? "SLOWER" : "";
    if (now->failed && !old.failed) {
        // A run that failed in new and not in old, whatever its figures.
        compared.slowdown = true;
        compared.note = "FAILED in new";
    }
    return compared;
}

std::string comparisonRow(const std::string& name, const std::string& unit, const std::string& older,
                          const std::string& newer, const std::string& ratio, const std::string& pValue,
                          const std::string& interval, const std::string& verdict, const std::string& note)
{
    char line[320];
    std::snprintf(line, sizeof line, "%-17s %-8s %12s %12s %7s %7s  %-13s  ", name.c_str(), unit.c_str(),
                  older.c_str(), newer.c_str(), ratio.c_str(), pValue.c_str(), interval.c_str());
    std::string text = line + verdict;
    if (!note.empty()) {
        text += std::string(verdict.size() < 12 ? 12 - verdict.size() : 0, ' ') + "  " + note;
    }
    return text + "\n";
}

std::string caseRow(const CaseComparison& compared)
{
    char ratio[32] = "-";
    if (compared.ratio) {
        std::snprintf(ratio, sizeof ratio, "%.3f", *compared.ratio);
    }
    const std::string pValue = compared.test ? pValueText(compared.test->pValue) : "-";
    char interval[48] = "-";
    if (compared.ratioLow && compared.ratioHigh) {
        std::snprintf(interval, sizeof interval, "%.3f-%.3f", *compared.ratioLow, *compared.ratioHigh);
    }
    return comparisonRow(caseName(compared.spec), unitName(compared.spec.test), fixedOrDash(compared.oldMedian, 1),
                         fixedOrDash(compared.newMedian, 1), ratio, pValue, interval,
                         compared.verdict == Verdict::None ? "-" : verdictName(compared.verdict), compared.note);
}

std::string comparisonTable(const Comparison& comparison)
{
    const double lowest = 1.0 - comparison.thresholdPercent / 100.0;
    const double confidence = 100.0 * (1.0 - comparison.alpha);
    // A latency is better lower: its slowdown is a ratio above 1 / lowest.
    std::string latencyClause;
    if (std::any_of(comparison.cases.begin(), comparison.cases.end(),
                    [](const CaseComparison& c) { return lowerIsBetter(c.spec.test); })) {
        char clause[128];
        std::snprintf(clause, sizeof clause, "; for LAT (a latency, lower is better) above %.3f", 1.0 / lowest);
        latencyClause = clause;
    }
    char header[1024];
    std::snprintf(header, sizeof header,
                  "ratio: new median / old median; below %.3f it counts as a slowdown (exit code 1) where the "
                  "verdict is slower or too few runs%s\n"
                  "p: two-sided Mann-Whitney U test over the runs' final figures; below %g the verdict is slower "
                  "or faster, otherwise same\n"
                  "%g %% interval: of the ratio, by Hodges-Lehmann over the logarithms of the figures\n"
                  "too few runs: no ordering of so few runs a side can reach p < %g; the ratio of the medians "
                  "alone decides\n\n",
                  lowest, latencyClause.c_str(), comparison.alpha, confidence, comparison.alpha);
    char intervalHeading[32];
    std::snprintf(intervalHeading, sizeof intervalHeading, "%g %% interval", confidence);
    std::string table = "old: " + comparison.oldPath + "\nnew: " + comparison.newPath + "\n";
    // Part of a sweep is not the sweep: its cases may lack runs, or be missing.
    if (!comparison.oldUnfinished.empty()) {
        table += "old: " + comparison.oldUnfinished + "\n";
    }
    if (!comparison.newUnfinished.empty()) {
        table += "new: " + comparison.newUnfinished + "\n";
    }
    if (!comparison.differences.empty()) {
        // Apples and pears: a ratio across machines or builds is no change
        // of the code alone.
        table += "the files differ in:";
        for (size_t i = 0; i < comparison.differences.size(); ++i) {
            table += (i == 0 ? " " : "; ") + differenceText(comparison.differences[i]);
        }
        table += "\n";
    }
    table += header;
    const auto tooFew = std::find_if(comparison.cases.begin(), comparison.cases.end(),
                                     [](const CaseComparison& c) { return c.verdict == Verdict::TooFewRuns; });
    if (tooFew != comparison.cases.end()) {
        char advice[256];
        std::snprintf(advice, sizeof advice,
                      "%d runs a side let the test decide at p < %g (tarne_host run -r %d); %s has %d and %d\n\n",
                      runsToDecide(comparison.alpha), comparison.alpha, runsToDecide(comparison.alpha),
                      caseName(tooFew->spec).c_str(), tooFew->oldRuns, tooFew->newRuns);
        table += advice;
    }
    table += comparisonRow("case", "unit", "old median", "new median", "ratio", "p", intervalHeading, "verdict", "");
    for (const CaseComparison& compared : comparison.cases) {
        table += caseRow(compared);
    }
    return table;
}

} // namespace

int runsToDecide(double alpha)
{
    int runs = 1;
    while (runs < 1000 && smallestPValue(runs, runs) >= alpha) {
        ++runs;
    }
    return runs;
}

const char* verdictName(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Slower: return "slower";
    case Verdict::Faster: return "faster";
    case Verdict::Same: return "same";
    case Verdict::TooFewRuns: return "too few runs";
    case Verdict::None: break;
    }
    return "";
}

// Everything that moves figures: the processor and its microcode, the
// module, the system, memory, pinning, and how the clock is run.
const std::vector<std::string> comparedFacts = {"processor", "microcode", "module",   "os",    "kernel",
                                                "memory",    "pinning",   "governor", "boost", "hypervisor"};

std::string differenceText(const FactDifference& difference)
{
    return difference.name + " (old: " + difference.older.value_or("not recorded")
           + "; new: " + difference.newer.value_or("not recorded") + ")";
}

Comparison compareResults(const ResultsFile& older, const ResultsFile& newer, double thresholdPercent, double alpha)
{
    Comparison comparison;
    comparison.oldPath = older.path;
    comparison.newPath = newer.path;
    comparison.differences = differingFacts(older, newer, comparedFacts);
    comparison.oldUnfinished = unfinishedSweep(older);
    comparison.newUnfinished = unfinishedSweep(newer);
    comparison.thresholdPercent = thresholdPercent;
    comparison.alpha = alpha;
    const double lowest = 1.0 - thresholdPercent / 100.0;
    for (const CaseSummary& old : older.cases) {
        comparison.cases.push_back(compareCase(old, findCase(newer, old.spec), lowest, alpha));
        comparison.slowdown = comparison.slowdown || comparison.cases.back().slowdown;
    }
    for (const CaseSummary& now : newer.cases) {
        if (findCase(older, now.spec) == nullptr) {
            CaseComparison compared;
            compared.spec = now.spec;
            compared.inNew = true;
            compared.newMedian = now.median;
            compared.note = "only in new";
            comparison.cases.push_back(compared);
        }
    }
    comparison.table = comparisonTable(comparison);
    return comparison;
}

} // namespace host_tool
