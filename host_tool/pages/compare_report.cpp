#include "host_tool/pages/compare_report.h"

#include "host_tool/base/number_format.h"
#include "host_tool/pages/html_text.h"
#include "host_tool/pages/report_machine.h"
#include "host_tool/pages/svg_chart.h"

#include <map>

namespace host_tool {

namespace {

std::string intervalText(const CaseComparison& compared)
{
    if (!compared.ratioLow || !compared.ratioHigh) {
        return "-";
    }
    return fixed(*compared.ratioLow, 3) + "-" + fixed(*compared.ratioHigh, 3);
}

// The figures as the comparison's JSON holds them, for a reader who needs
// more digits than the table's.
std::string exactNote(const CaseComparison& compared)
{
    std::string note = caseName(compared.spec) + ": " + (compared.verdict == Verdict::None ? "no verdict" : verdictName(compared.verdict));
    if (compared.ratio) {
        note += "; ratio " + exactNumber(*compared.ratio);
    }
    if (compared.ratioLow && compared.ratioHigh) {
        note += ", interval " + exactNumber(*compared.ratioLow) + " to " + exactNumber(*compared.ratioHigh);
    }
    if (compared.test) {
        note += "; p " + exactNumber(compared.test->pValue) + ", U " + exactNumber(compared.test->u);
    }
    return note + "; runs " + std::to_string(compared.oldRuns) + " old, " + std::to_string(compared.newRuns) + " new";
}

std::string missingText(const CaseComparison& compared)
{
    return compared.note.empty() ? "no ratio" : compared.note;
}

std::string summaryHtml(const Comparison& comparison)
{
    std::map<Verdict, int> counts;
    for (const CaseComparison& compared : comparison.cases) {
        ++counts[compared.verdict];
    }
    std::string html = "<div class=\"summary\"><div><b class=\"" + std::string(comparison.slowdown ? "low" : "")
                       + "\">" + (comparison.slowdown ? "fails" : "passes") + "</b> the threshold of "
                       + exactNumber(comparison.thresholdPercent) + " %</div>";
    for (Verdict verdict : {Verdict::Slower, Verdict::Faster, Verdict::Same, Verdict::TooFewRuns, Verdict::None}) {
        if (counts[verdict] > 0) {
            html += "<div class=\"" + verdictClass(verdict) + "\"><b>" + std::to_string(counts[verdict])
                    + "</b> <span class=\"badge\">" + (verdict == Verdict::None ? "no verdict" : verdictName(verdict))
                    + "</span></div>";
        }
    }
    html += "</div>\n";
    for (const FactDifference& difference : comparison.differences) {
        html += "<div class=\"warn\"><b>the files differ in</b>" + htmlEscaped(differenceText(difference)) + "</div>\n";
    }
    return html;
}

std::string ratioChart(const Comparison& comparison)
{
    IntervalChart chart;
    const double confidence = 100.0 * (1.0 - comparison.alpha);
    chart.title = "ratio new/old per case with its " + exactNumber(confidence) + " % interval";
    chart.xLabel = "ratio of the medians, new / old (higher is faster); bars: the " + exactNumber(confidence)
                   + " % interval";
    chart.marks.push_back({1.0, "1: no change"});
    chart.marks.push_back({1.0 - comparison.thresholdPercent / 100.0,
                           "threshold -" + exactNumber(comparison.thresholdPercent) + " %"});
    for (const CaseComparison& compared : comparison.cases) {
        chart.rows.push_back({caseName(compared.spec), verdictClass(compared.verdict), compared.ratio,
                              compared.ratioLow, compared.ratioHigh, missingText(compared), exactNote(compared)});
    }
    return svgIntervalChart(chart);
}

std::string tableHtml(const Comparison& comparison)
{
    const double confidence = 100.0 * (1.0 - comparison.alpha);
    std::string html = "<table class=\"comparison\">\n<thead><tr><th>case</th><th>unit</th>"
                       "<th class=\"n\">old median</th><th class=\"n\">new median</th><th class=\"n\">ratio</th>"
                       "<th class=\"n\">"
                       + exactNumber(confidence)
                       + " % interval</th><th class=\"n\">p</th><th class=\"n\">runs old/new</th><th>verdict</th>"
                         "<th>note</th></tr></thead>\n<tbody>\n";
    for (const CaseComparison& compared : comparison.cases) {
        const std::string verdict = compared.verdict == Verdict::None ? "-" : verdictName(compared.verdict);
        html += "<tr class=\"case " + verdictClass(compared.verdict) + "\" data-case=\""
                + htmlEscaped(caseName(compared.spec)) + "\" title=\"" + htmlEscaped(exactNote(compared)) + "\"><td>"
                + htmlEscaped(caseName(compared.spec)) + "</td><td>" + unitName(compared.spec.test)
                + "</td><td class=\"n\">" + figureText(compared.oldMedian) + "</td><td class=\"n\">"
                + figureText(compared.newMedian) + "</td><td class=\"n\">" + fixedOrDash(compared.ratio, 3)
                + "</td><td class=\"n\">" + intervalText(compared) + "</td><td class=\"n\">"
                + (compared.test ? pValueText(compared.test->pValue) : "-") + "</td><td class=\"n\">"
                + std::to_string(compared.oldRuns) + "/" + std::to_string(compared.newRuns)
                + "</td><td><span class=\"badge\">" + htmlEscaped(verdict) + "</span></td><td>"
                + htmlEscaped(compared.note) + "</td></tr>\n";
    }
    return html + "</tbody>\n</table>\n";
}

std::string differencesHtml(const Comparison& comparison)
{
    if (comparison.differences.empty()) {
        return "<p class=\"ok-note\">The two files agree in every fact compare looks at.</p>\n";
    }
    std::string html = "<table class=\"facts\"><thead><tr><th>fact</th><th>old</th><th>new</th></tr></thead><tbody>\n";
    for (const FactDifference& difference : comparison.differences) {
        html += "<tr data-fact=\"" + htmlEscaped(difference.name) + "\"><th>" + htmlEscaped(difference.name) + "</th><td>"
                + htmlEscaped(difference.older.value_or("not recorded")) + "</td><td>"
                + htmlEscaped(difference.newer.value_or("not recorded")) + "</td></tr>\n";
    }
    return html + "</tbody></table>\n";
}

} // namespace

std::string verdictClass(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Slower: return "verdict-slower";
    case Verdict::Faster: return "verdict-faster";
    case Verdict::Same: return "verdict-same";
    case Verdict::TooFewRuns: return "verdict-too-few-runs";
    case Verdict::None: break;
    }
    return "verdict-none";
}

std::vector<ReportSection> comparisonSections(const Comparison& comparison, const ResultsFile& older,
                                              const ResultsFile& newer)
{
    const std::string how = "<p>Ratio: new median / old median. p: two-sided Mann-Whitney U test over the runs' "
                            "final figures; below "
                            + exactNumber(comparison.alpha)
                            + " the verdict is slower or faster, otherwise same. Too few runs: no ordering of so few "
                              "runs a side can reach that level, and the threshold on the medians decides. "
                              "A case fails when it is slower by more than the threshold, lost its figure, is "
                              "missing from new or failed only in new.</p>\n";
    return {
        {"summary", "", summaryHtml(comparison)},
        {"ratios", "Ratio per case", ratioChart(comparison)},
        {"cases", "Cases", how + tableHtml(comparison)},
        {"differences", "What tells the two files apart", differencesHtml(comparison)},
        {"old", "Old: " + older.path, "<p class=\"lead\">" + fileLineHtml(older) + "<br>" + commandLineHtml(older) + "</p>\n" + warningsHtml(older)},
        {"new", "New: " + newer.path, "<p class=\"lead\">" + fileLineHtml(newer) + "<br>" + commandLineHtml(newer) + "</p>\n" + warningsHtml(newer)},
    };
}

} // namespace host_tool
