#include "host_tool/export/results_table.h"

#include "host_tool/base/number_format.h"
#include "host_tool/model/copies.h"

#include <algorithm>
#include <cstdio>

namespace host_tool {

namespace {

// "ok", or each different failure of the case's runs with its reason.
std::string statusOf(const CaseResult& result)
{
    std::vector<std::string> problems;
    for (const RunRecord& run : result.runs) {
        if (run.outcome == Outcome::Ok) {
            continue;
        }
        std::string problem = outcomeName(run.outcome);
        if (!run.detail.empty()) {
            problem += " (" + run.detail + ")";
        }
        if (std::find(problems.begin(), problems.end(), problem) == problems.end()) {
            problems.push_back(problem);
        }
    }
    if (problems.empty()) {
        return "ok";
    }
    std::string status = problems.front();
    for (size_t i = 1; i < problems.size(); ++i) {
        status += "; " + problems[i];
    }
    return status;
}

// Per case and count of copies: the aggregate median, the figure per copy,
// the efficiency against one copy and the lowest overlap of its runs.
std::string scalingTable(const SweepResult& sweep)
{
    char limit[16];
    std::snprintf(limit, sizeof limit, "%.2f", lowOverlap);
    std::string table = std::string("\nCopies run at once: a run's figure is the sum of its copies' final figures; per copy: "
                        "that over the count; efficiency: aggregate(k) / (k x aggregate(1)); overlap: the lowest "
                        "share of the longest copy's time during which every copy ran, below ")
                        + limit + " flagged.\n\n";
    char line[512];
    std::snprintf(line, sizeof line, "%-17s %6s %-8s %10s %10s %10s %8s  %s\n", "case", "copies", "unit",
                  "aggregate", "per copy", "efficiency", "overlap", "flag");
    table += line;
    for (const CaseResult& result : sweep.cases) {
        CaseSpec single = result.spec;
        single.copies = 1;
        const std::optional<double> efficiency = scalingEfficiency(sweep.cases, result);
        char efficiencyText[16] = "-";
        if (efficiency) {
            std::snprintf(efficiencyText, sizeof efficiencyText, "%.3f", *efficiency);
        }
        char overlapText[16];
        std::snprintf(overlapText, sizeof overlapText, "%.3f", lowestOverlap(result));
        const int low = lowOverlapRuns(result);
        const std::string flag = low == 0 ? "" : "LOW OVERLAP (" + std::to_string(low) + " of "
                                                     + std::to_string(result.runs.size()) + " runs)";
        std::snprintf(line, sizeof line, "%-17s %6d %-8s %10s %10s %10s %8s  %s\n", caseName(single).c_str(),
                      result.spec.copies, unitName(result.spec.test), figureText(result.aggregate.median).c_str(),
                      figureText(perCopyMedian(result)).c_str(), efficiencyText, overlapText, flag.c_str());
        table += line;
    }
    return table;
}

// Per LAT case and count of loaders: the probe's median latency beside the
// median of its loaders' summed bandwidth, and the lowest overlap of probe
// and loaders: the bandwidth-latency curve, one point a count.
std::string loadTable(const SweepResult& sweep)
{
    char limit[16];
    std::snprintf(limit, sizeof limit, "%.2f", lowOverlap);
    std::string table = std::string("\nLatency under load: the probe's median (ps) beside its loaders' bandwidth, the "
                                    "sum of their final AV figures (MB/s, median over the runs), each loader the "
                                    "module's RAM SSE2 over the load size on a core of its own; overlap: the lowest "
                                    "share of the longest process's time during which the probe and every loader "
                                    "ran, below ") + limit + " flagged.\n\n";
    char line[512];
    std::snprintf(line, sizeof line, "%-17s %7s %9s %12s %12s %8s  %s\n", "case", "loaders", "load size",
                  "latency ps", "load MB/s", "overlap", "flag");
    table += line;
    for (const CaseResult& result : sweep.cases) {
        if (result.spec.test != Test::Lat) {
            continue;
        }
        const int low = lowOverlapRuns(result);
        const std::string flag = low == 0 ? "" : "LOW OVERLAP (" + std::to_string(low) + " of "
                                                     + std::to_string(result.runs.size()) + " runs)";
        const std::string size = result.spec.load > 0 ? sizeLabel(result.spec.loadSizeKb) : "-";
        std::snprintf(line, sizeof line, "%-17s %7d %9s %12s %12s %8.3f  %s\n", caseName(result.spec).c_str(),
                      result.spec.load, size.c_str(), figureText(result.aggregate.median).c_str(),
                      figureText(loadMedian(result)).c_str(), lowestOverlap(result), flag.c_str());
        table += line;
    }
    return table;
}

} // namespace

std::string sweepTable(const SweepResult& sweep, const RunSettings& settings)
{
    const bool latency = std::any_of(sweep.cases.begin(), sweep.cases.end(),
                                     [](const CaseResult& result) { return result.spec.test == Test::Lat; });
    std::string table = std::string("MF: MFLOP/s (10^6 floating-point operations per second); AV: MB/s (10^6 bytes per "
                        "second)") + (latency ? "; LAT: ps (picoseconds) a load, lower is better" : "") + ". "
                        + std::to_string(settings.seconds) + " s per run; median, min and max "
                        "of the runs' final figures; CV: sample standard deviation (n - 1) over mean; out: runs outside "
                        "Tukey's fences (1.5 interquartile ranges beyond the quartiles), kept in the median.\n\n";
    char line[512];
    std::snprintf(line, sizeof line, "%-17s %-8s %5s %10s %10s %10s %6s %4s %5s  %s\n", "case", "unit", "runs",
                  "median", "min", "max", "CV %", "out", "ERR", "status");
    table += line;
    for (const CaseResult& result : sweep.cases) {
        const Aggregate& aggregate = result.aggregate;
        char cv[16] = "-";
        if (aggregate.cv) {
            std::snprintf(cv, sizeof cv, "%.1f", *aggregate.cv * 100.0);
        }
        const std::string runs = std::to_string(aggregate.count) + "/" + std::to_string(result.runs.size());
        std::snprintf(line, sizeof line, "%-17s %-8s %5s %10s %10s %10s %6s %4d %5d  ", caseName(result.spec).c_str(),
                      unitName(result.spec.test), runs.c_str(), figureText(aggregate.median).c_str(),
                      figureText(aggregate.min).c_str(), figureText(aggregate.max).c_str(), cv, aggregate.outliers,
                      aggregate.errCount);
        std::string status = statusOf(result);
        if (result.converged == false) {
            status += "; CV above the target";
        }
        table += line + status + "\n";
    }
    const bool severalCopies = std::any_of(sweep.cases.begin(), sweep.cases.end(),
                                           [](const CaseResult& result) { return result.spec.copies > 1; });
    if (severalCopies) {
        table += scalingTable(sweep);
    }
    const bool loaded = std::any_of(sweep.cases.begin(), sweep.cases.end(),
                                    [](const CaseResult& result) { return result.spec.load > 0; });
    if (loaded) {
        table += loadTable(sweep);
    }
    for (const SkippedCase& entry : sweep.skipped) {
        std::snprintf(line, sizeof line, "%s not run: its copies need %lld MB of memory, %lld MB were available\n",
                      caseName(entry.spec).c_str(), entry.neededKb / 1024, entry.availableKb / 1024);
        table += (&entry == &sweep.skipped.front() ? "\n" : "") + std::string(line);
    }
    std::snprintf(line, sizeof line, "\n%d of %d runs in %.1f s; host time between runs: mean %.1f ms, max %.1f ms\n",
                  sweep.finishedRuns, sweep.plannedRuns, sweep.wallSeconds, sweep.overhead.meanMs, sweep.overhead.maxMs);
    table += line;
    if (settings.untilCv > 0) {
        int met = 0;
        for (const CaseResult& result : sweep.cases) {
            met += result.converged == true ? 1 : 0;
        }
        std::snprintf(line, sizeof line, "CV target %.2g %%: met by %d of %zu cases within %d runs each\n",
                      settings.untilCv, met, sweep.cases.size(), settings.maxRepetitions);
        table += line;
    }
    if (sweep.warmupRuns > 0) {
        table += std::to_string(settings.warmup) + " warm-up round(s) ran first, not recorded.\n";
    }
    if (sweep.interrupted) {
        table += "Stopped before the sweep's end: the table holds the runs finished until then.\n";
    }
    return table;
}

} // namespace host_tool
