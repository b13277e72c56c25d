#include "host_tool/export/results_json.h"

#include "host_tool/export/case_identity.h"
#include "host_tool/export/fingerprint_json.h"
#include "host_tool/export/json_fields.h"
#include "host_tool/export/json_input.h"
#include "host_tool/export/json_or_null.h"
#include "host_tool/model/copies.h"
#include "host_tool/stats/outliers.h"
#include "host_tool/base/version.h"

#include <algorithm>

using json = nlohmann::ordered_json;

namespace host_tool {

namespace {

json moduleJson(const SweepResult& sweep, const RunSettings& settings)
{
    json module = {{"path", settings.modulePath}, {"marker", settings.marker}};
    for (const CaseResult& result : sweep.cases) {
        if (result.spec.test == Test::Lat) {
            // tarne_latency's report holds none of the module's lines.
            module["latency"] = settings.latencyPath;
            continue;
        }
        for (const RunRecord& run : result.runs) {
            if (run.header) {
                module["title"] = run.header->title;
                module["processor"] = run.header->processorName;
                module["signature"] = run.header->signature;
                module["os"] = run.header->osLine;
                module["memory"] = run.header->memoryLine;
                return module;
            }
        }
    }
    return module;
}

// A place's numbers are -1 where the system does not say.
json placeNumber(int number)
{
    return number >= 0 ? json(number) : json(nullptr);
}

json placeJson(const CorePlace& place)
{
    return {{"core", placeNumber(place.core)},
            {"package", placeNumber(place.package)},
            {"physicalCore", placeNumber(place.physicalCore)},
            {"node", placeNumber(place.node)}};
}

// How a run or one of its copies ended, and what its report gave.
json endAndFiguresJson(const RunRecord& run)
{
    return {
        {"ended", run.ended},
        {"exitCode", run.exitCode},
        {"outcome", outcomeName(run.outcome)},
        {"detail", run.detail},
        {"periodic", run.periodic},
        {"final", orNull(run.finalFigure)},
        {"megabytes", run.megabytes},
        {"rw", run.readWrite},
        {"ro", run.readOnly},
        {"errLines", run.errLines},
    };
}

json copyJson(size_t index, const CopyRecord& copy, double runStart)
{
    const RunRecord& run = copy.run;
    json entry = {{"copy", index + 1}};
    entry.update(placeJson(copy.place));
    entry.update(json{
        {"startSeconds", runStart + copy.startOffset},
        {"seconds", run.seconds},
        {"firstResultSeconds", copy.firstResultOffset >= 0 ? json(runStart + copy.firstResultOffset) : json(nullptr)},
    });
    entry.update(endAndFiguresJson(run));
    return entry;
}

json runJson(const RunRecord& run, const std::optional<Fences>& fences, bool loaded)
{
    json copies = json::array();
    double lastStart = 0;
    for (size_t i = 0; i < run.copies.size(); ++i) {
        copies.push_back(copyJson(i, run.copies[i], run.startSeconds));
        lastStart = std::max(lastStart, run.copies[i].startOffset);
    }
    json entry = {
        {"repetition", run.repetition},
        {"commandLine", run.commandLine},
        {"startSeconds", run.startSeconds},
        {"seconds", run.seconds},
    };
    entry.update(endAndFiguresJson(run));
    entry.update(json{
        {"outlier", isOutlier(fences, run)},
        {"overlap", run.overlap},
        {"lowOverlap", run.overlap < lowOverlap},
        {"startSpreadMs", lastStart * 1000.0},
        {"copies", copies},
    });
    if (loaded) {
        entry["loadMbs"] = orNull(run.loadFigure);
    }
    return entry;
}


json aggregateJson(const Aggregate& aggregate)
{
    return {
        {"count", aggregate.count},
        {"median", orNull(aggregate.median)},
        {"min", orNull(aggregate.min)},
        {"max", orNull(aggregate.max)},
        {"mean", orNull(aggregate.mean)},
        {"cv", orNull(aggregate.cv)},
        {"errCount", aggregate.errCount},
        {"outliers", aggregate.outliers},
    };
}

json caseJson(const CaseResult& result, const std::vector<CaseResult>& cases)
{
    json runs = json::array();
    bool failed = false;
    for (const RunRecord& run : result.runs) {
        runs.push_back(runJson(run, result.aggregate.fences, result.spec.load > 0));
        failed = failed || isFailure(run.outcome);
    }
    const CaseSpec& spec = result.spec;
    const std::optional<double> efficiency = scalingEfficiency(cases, result);
    json entry = caseIdentityJson(spec);
    entry.update(json{
        {"perCopyMedian", orNull(perCopyMedian(result))},
        {"efficiency", orNull(efficiency)},
        {"lowOverlapRuns", lowOverlapRuns(result)},
        {"key", resultKey(spec.test)},
        {"unit", unitName(spec.test)},
        {"failed", failed},
        {"converged", orNull(result.converged)},
        {"aggregate", aggregateJson(result.aggregate)},
        {"runs", runs},
    });
    if (spec.load > 0) {
        entry["loadMedianMbs"] = orNull(loadMedian(result));
    }
    return entry;
}

// The bounds of what a reader takes: those of run's options (1000
// repetitions, cores 0 to 1023), and figures a million times the fastest
// seen.
constexpr long long maxRepetitions = 1000;
constexpr double maxFigure = 1e12;
// ERR lines over every run of a case: one a step, a step a second.
constexpr long long maxErrLines = 1000000000;
constexpr std::size_t maxEntries = std::size_t(1) << 20;

std::optional<double> figure(const JsonField& object, const char* key)
{
    return object.number(key, 0, maxFigure, Presence::nullable);
}

CaseSummary caseFromJson(const JsonField& entry)
{
    CaseSummary summary;
    summary.spec = caseIdentityFromJson(entry);
    const JsonField aggregate = entry.field("aggregate");
    summary.median = figure(aggregate, "median");
    const std::optional<double> min = figure(aggregate, "min");
    const std::optional<double> max = figure(aggregate, "max");
    summary.min = min ? min : summary.median;
    summary.max = max ? max : summary.median;
    summary.failed = entry.field("failed").flag();
    summary.cv = aggregate.number("cv", 0, maxFigure, Presence::optional);
    summary.outliers = static_cast<int>(aggregate.whole("outliers", 0, maxRepetitions, Presence::optional).value_or(0));
    summary.errCount = static_cast<int>(aggregate.whole("errCount", 0, maxErrLines, Presence::optional).value_or(0));
    summary.efficiency = entry.number("efficiency", 0, maxFigure, Presence::optional);
    summary.loadMedianMbs = entry.number("loadMedianMbs", 0, maxFigure, Presence::optional);
    if (const std::optional<JsonField> runs = entry.field("runs", Presence::optional)) {
        for (const JsonField& run : runs->elements(maxEntries)) {
            ++summary.runs;
            const long long repetition =
                run.whole("repetition", 1, maxRepetitions, Presence::optional).value_or(summary.runs);
            if (const std::optional<double> final = figure(run, "final")) {
                summary.figures.push_back(*final);
            }
            const std::string outcome = run.text("outcome", Presence::optional).value_or("ok");
            if (outcome != "ok") {
                const std::string detail = run.text("detail", Presence::optional).value_or("");
                summary.failures.push_back("run " + std::to_string(repetition) + ": " + outcome
                                           + (detail.empty() ? "" : ": " + detail));
            }
        }
    }
    return summary;
}

} // namespace

json sweepToJson(const SweepResult& sweep, const RunSettings& settings, const std::string& toolCommandLine)
{
    json caches = json::array();
    for (const CacheLevel& cache : sweep.caches) {
        caches.push_back({{"level", cache.level}, {"type", cache.type}, {"kb", cache.kb}});
    }
    json cases = json::array();
    for (const CaseResult& result : sweep.cases) {
        cases.push_back(caseJson(result, sweep.cases));
    }
    json warnings = json::array();
    for (const NoiseWarning& warning : sweep.warnings) {
        warnings.push_back({{"condition", warning.condition}, {"detail", warning.detail}});
    }
    json coreOrder = json::array();
    for (const CorePlace& place : settings.coreOrder) {
        coreOrder.push_back(placeJson(place));
    }
    json plan = json::array();
    for (const CaseSpec& spec : sweep.plan) {
        plan.push_back(caseIdentityJson(spec));
    }
    json skipped = json::array();
    for (const SkippedCase& entry : sweep.skipped) {
        json item = caseIdentityJson(entry.spec);
        item.update(json{{"neededKb", entry.neededKb}, {"availableKb", entry.availableKb}});
        skipped.push_back(item);
    }
    return {
        {"format", resultsFormat},
        {"version", resultsVersion},
        {"date", sweep.date},
        {"host", sweep.hostName},
        {"commandLine", toolCommandLine},
        {"tarneHost", {{"version", versionNumber()},
                       {"commit", commitId().empty() ? json(nullptr) : json(commitId())}}},
        {"module", moduleJson(sweep, settings)},
        {"caches", caches},
        {"fingerprint", fingerprintJson(sweep.fingerprint)},
        {"pinnedCore", settings.core >= 0 ? json(settings.core) : json(nullptr)},
        {"copies", settings.copyCounts},
        {"cores", coreOrder},
        {"seconds", settings.seconds},
        {"repetitions", settings.repetitions},
        {"warmupRounds", settings.warmup},
        {"untilCvPercent", settings.untilCv > 0 ? json(settings.untilCv) : json(nullptr)},
        {"maxRepetitions", settings.untilCv > 0 ? json(settings.maxRepetitions) : json(nullptr)},
        {"units", {{"MF", "MFLOP/s: 10^6 floating-point operations per second"},
                   {"AV", "MB/s: 10^6 bytes per second"},
                   {"AVNS", "ps: picoseconds a load (LAT), lower is better"}}},
        {"sweep", {{"plannedRuns", sweep.plannedRuns},
                   {"warmupRuns", sweep.warmupRuns},
                   {"finishedRuns", sweep.finishedRuns},
                   {"interrupted", sweep.interrupted},
                   {"complete", sweep.complete},
                   {"wallSeconds", sweep.wallSeconds},
                   {"hostOverheadMs", {{"gaps", sweep.overhead.gaps},
                                       {"mean", sweep.overhead.meanMs},
                                       {"max", sweep.overhead.maxMs}}},
                   {"plan", plan}}},
        {"warnings", warnings},
        {"skipped", skipped},
        {"cases", cases},
    };
}

bool resultsFromJson(const json& document, ResultsFile& results, std::string& error)
{
    try {
        const JsonField top(document);
        if (top.field("format").text() != resultsFormat) {
            top.field("format").fail(std::string("not \"") + resultsFormat + "\"");
        }
        top.field("version").whole(1, resultsVersion);
        results.cases.clear();
        results.caches.clear();
        results.host = top.text("host", Presence::optional).value_or("");
        results.date = top.text("date", Presence::optional).value_or("");
        results.commandLine = top.text("commandLine", Presence::optional).value_or("");
        results.warnings.clear();
        if (const std::optional<JsonField> warnings = top.field("warnings", Presence::optional)) {
            for (const JsonField& warning : warnings->elements(maxEntries)) {
                results.warnings.push_back({warning.text("condition", Presence::optional).value_or(""),
                                            warning.text("detail", Presence::optional).value_or("")});
            }
        }
        const std::optional<JsonField> sweep = top.field("sweep", Presence::optional);
        results.interrupted = sweep && sweep->flag("interrupted", Presence::optional).value_or(false);
        // Files from before the sweep was kept as it went were written at its end only.
        results.complete = !sweep || sweep->flag("complete", Presence::optional).value_or(true);
        results.pinnedCore = static_cast<int>(top.whole("pinnedCore", 0, maxCopies - 1, Presence::optional).value_or(-1));
        top.whole("repetitions", 1, maxRepetitions, Presence::optional);
        results.build.clear();
        if (const std::optional<JsonField> tool = top.field("tarneHost", Presence::optional)) {
            const std::optional<std::string> commit = tool->text("commit", Presence::optional);
            results.build = tool->text("version", Presence::optional).value_or("") + (commit ? " " + *commit : "");
        }
        results.fingerprint.reset();
        if (const std::optional<JsonField> fingerprint = top.field("fingerprint", Presence::optional)) {
            results.fingerprint = fingerprintFromJson(*fingerprint);
        }
        for (const JsonField& cache : top.field("caches").elements(maxEntries)) {
            results.caches.push_back(cacheLevelFromJson(cache));
        }
        for (const JsonField& entry : top.field("cases").elements(maxEntries)) {
            results.cases.push_back(caseFromJson(entry));
        }
    } catch (const FieldError& problem) {
        error = problem.what();
        return false;
    }
    return true;
}

bool loadResultsFile(const std::string& path, ResultsFile& results, std::string& error)
{
    json document;
    if (!readJsonFile(path, document, error)) {
        return false;
    }
    results.path = path;
    if (!resultsFromJson(document, results, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

} // namespace host_tool
