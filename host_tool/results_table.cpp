#include "results_table.h"

#include <algorithm>
#include <cstdio>

namespace host_tool {

namespace {

std::string figure(bool present, double value)
{
    if (!present) {
        return "-";
    }
    // Whole figures as the module writes them; a median of an even count
    // may end in .5.
    char text[32];
    std::snprintf(text, sizeof text, value == static_cast<double>(static_cast<long long>(value)) ? "%.0f" : "%.1f",
                  value);
    return text;
}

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

} // namespace

std::string sweepTable(const SweepResult& sweep, const RunSettings& settings)
{
    std::string table = "MF: MFLOP/s (10^6 floating-point operations per second); AV: MB/s (10^6 bytes per "
                        "second). " + std::to_string(settings.seconds) + " s per run; median, min and max "
                        "of the runs' final figures; CV: sample standard deviation (n - 1) over mean; out: runs outside "
                        "Tukey's fences (1.5 interquartile ranges beyond the quartiles), kept in the median.\n\n";
    char line[512];
    std::snprintf(line, sizeof line, "%-17s %-8s %5s %10s %10s %10s %6s %4s %5s  %s\n", "case", "unit", "runs",
                  "median", "min", "max", "CV %", "out", "ERR", "status");
    table += line;
    for (const CaseResult& result : sweep.cases) {
        const Aggregate& aggregate = result.aggregate;
        const bool any = aggregate.count > 0;
        char cv[16] = "-";
        if (aggregate.hasCv) {
            std::snprintf(cv, sizeof cv, "%.1f", aggregate.cv * 100.0);
        }
        const std::string runs = std::to_string(aggregate.count) + "/" + std::to_string(result.runs.size());
        std::snprintf(line, sizeof line, "%-17s %-8s %5s %10s %10s %10s %6s %4d %5d  ", caseName(result.spec).c_str(),
                      unitName(result.spec.test), runs.c_str(), figure(any, aggregate.median).c_str(),
                      figure(any, aggregate.min).c_str(), figure(any, aggregate.max).c_str(), cv, aggregate.outliers,
                      aggregate.errCount);
        std::string status = statusOf(result);
        if (result.converged == false) {
            status += "; CV above the target";
        }
        table += line + status + "\n";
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
