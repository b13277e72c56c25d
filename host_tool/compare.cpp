#include "compare.h"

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

std::string median(const CaseSummary* summary)
{
    if (summary == nullptr || !summary->hasMedian) {
        return "-";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", summary->median);
    return text;
}

std::string row(const std::string& name, const std::string& unit, const std::string& older, const std::string& newer,
                const std::string& ratio, const std::string& note)
{
    char line[256];
    std::snprintf(line, sizeof line, "%-17s %-8s %12s %12s %7s  %s\n", name.c_str(), unit.c_str(), older.c_str(),
                  newer.c_str(), ratio.c_str(), note.c_str());
    return line;
}

} // namespace

Comparison compareResults(const ResultsFile& older, const ResultsFile& newer, double thresholdPercent)
{
    Comparison comparison;
    const double lowest = 1.0 - thresholdPercent / 100.0;
    char header[128];
    std::snprintf(header, sizeof header, "ratio: new median / old median; below %.3f counts as a slowdown\n\n", lowest);
    comparison.table = "old: " + older.path + "\nnew: " + newer.path + "\n" + header;
    comparison.table += row("case", "unit", "old median", "new median", "ratio", "");
    for (const CaseSummary& old : older.cases) {
        const CaseSummary* now = findCase(newer, old.spec);
        const std::string name = caseName(old.spec);
        const std::string unit = unitName(old.spec.test);
        if (now == nullptr) {
            comparison.table += row(name, unit, median(&old), "-", "-", "only in old");
            continue;
        }
        if (old.hasMedian && !now->hasMedian) {
            // A figure lost is worse than a slower one.
            comparison.slowdown = true;
            comparison.table += row(name, unit, median(&old), "-", "-", "NO FIGURE in new");
            continue;
        }
        if (!old.hasMedian || old.median <= 0) {
            comparison.table += row(name, unit, median(&old), median(now), "-", "no old figure");
            continue;
        }
        const double ratio = now->median / old.median;
        char ratioText[32];
        std::snprintf(ratioText, sizeof ratioText, "%.3f", ratio);
        const bool slower = ratio < lowest;
        comparison.slowdown = comparison.slowdown || slower;
        comparison.table += row(name, unit, median(&old), median(now), ratioText, slower ? "SLOWER" : "");
    }
    for (const CaseSummary& now : newer.cases) {
        if (findCase(older, now.spec) == nullptr) {
            comparison.table += row(caseName(now.spec), unitName(now.spec.test), "-", median(&now), "-", "only in new");
        }
    }
    return comparison;
}

} // namespace host_tool
