#include "host_tool/export/results_json.h"

#include "host_tool/export/case_identity.h"
#include "host_tool/export/fingerprint_json.h"
#include "host_tool/export/json_or_null.h"
#include "host_tool/model/copies.h"
#include "host_tool/stats/outliers.h"
#include "host_tool/base/version.h"

#include <algorithm>
#include <fstream>

using json = nlohmann::ordered_json;

namespace host_tool {

namespace {

json moduleJson(const SweepResult& sweep, const RunSettings& settings)
{
    json module = {{"path", settings.modulePath}, {"marker", settings.marker}};
    for (const CaseResult& result : sweep.cases) {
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

json copyJson(size_t index, const CopyRecord& copy, double runStart)
{
    const RunRecord& run = copy.run;
    json entry = {{"copy", index + 1}};
    entry.update(placeJson(copy.place));
    entry.update(json{
        {"startSeconds", runStart + copy.startOffset},
        {"seconds", run.seconds},
        {"firstResultSeconds", copy.firstResultOffset >= 0 ? json(runStart + copy.firstResultOffset) : json(nullptr)},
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
    });
    return entry;
}

json runJson(const RunRecord& run, const std::optional<Fences>& fences)
{
    json copies = json::array();
    double lastStart = 0;
    for (size_t i = 0; i < run.copies.size(); ++i) {
        copies.push_back(copyJson(i, run.copies[i], run.startSeconds));
        lastStart = std::max(lastStart, run.copies[i].startOffset);
    }
    return {
        {"repetition", run.repetition},
        {"commandLine", run.commandLine},
        {"startSeconds", run.startSeconds},
        {"seconds", run.seconds},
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
        {"outlier", isOutlier(fences, run)},
        {"overlap", run.overlap},
        {"lowOverlap", run.overlap < lowOverlap},
        {"startSpreadMs", lastStart * 1000.0},
        {"copies", copies},
    };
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
        runs.push_back(runJson(run, result.aggregate.fences));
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
    return entry;
}

std::optional<double> numberOr(const json& value, const std::optional<double>& fallback)
{
    return value.is_number() ? value.get<double>() : fallback;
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
                   {"AV", "MB/s: 10^6 bytes per second"}}},
        {"sweep", {{"plannedRuns", sweep.plannedRuns},
                   {"warmupRuns", sweep.warmupRuns},
                   {"finishedRuns", sweep.finishedRuns},
                   {"interrupted", sweep.interrupted},
                   {"wallSeconds", sweep.wallSeconds},
                   {"hostOverheadMs", {{"gaps", sweep.overhead.gaps},
                                       {"mean", sweep.overhead.meanMs},
                                       {"max", sweep.overhead.maxMs}}}}},
        {"warnings", warnings},
        {"skipped", skipped},
        {"cases", cases},
    };
}

bool resultsFromJson(const json& document, ResultsFile& results, std::string& error)
{
    try {
        const int version = document.is_object() ? document.value("version", 0) : 0;
        if (!document.is_object() || document.value("format", "") != resultsFormat || version < 1
            || version > resultsVersion) {
            error = "not a tarne_host results file of version 1 to " + std::to_string(resultsVersion);
            return false;
        }
        results.cases.clear();
        results.caches.clear();
        results.host = document.value("host", "");
        results.date = document.value("date", "");
        results.commandLine = document.value("commandLine", "");
        results.warnings.clear();
        for (const json& warning : document.value("warnings", json::array())) {
            results.warnings.push_back({warning.value("condition", ""), warning.value("detail", "")});
        }
        results.interrupted = document.contains("sweep") && document.at("sweep").value("interrupted", false);
        results.pinnedCore = document.contains("pinnedCore") && document.at("pinnedCore").is_number_integer()
                                 ? document.at("pinnedCore").get<int>()
                                 : -1;
        results.build.clear();
        if (document.contains("tarneHost")) {
            const json& tool = document.at("tarneHost");
            const json commit = tool.value("commit", json());
            results.build = tool.value("version", "") + (commit.is_string() ? " " + commit.get<std::string>() : "");
        }
        results.fingerprint.reset();
        if (document.contains("fingerprint") && document.at("fingerprint").is_object()) {
            results.fingerprint = fingerprintFromJson(document.at("fingerprint"));
        }
        for (const json& cache : document.at("caches")) {
            results.caches.push_back({cache.at("level").get<int>(), cache.at("type").get<std::string>(),
                                      cache.at("kb").get<long long>()});
        }
        for (const json& entry : document.at("cases")) {
            CaseSummary summary;
            if (!caseIdentityFromJson(entry, summary.spec, error)) {
                return false;
            }
            if (summary.spec.copies < 1) {
                error = "a case has fewer than one copy";
                return false;
            }
            const json& aggregate = entry.at("aggregate");
            summary.median = numberOr(aggregate.at("median"), std::nullopt);
            summary.min = numberOr(aggregate.at("min"), summary.median);
            summary.max = numberOr(aggregate.at("max"), summary.median);
            summary.failed = entry.at("failed").get<bool>();
            summary.cv = numberOr(aggregate.value("cv", json()), std::nullopt);
            summary.outliers = aggregate.value("outliers", 0);
            summary.errCount = aggregate.value("errCount", 0);
            summary.efficiency = numberOr(entry.value("efficiency", json()), std::nullopt);
            for (const json& run : entry.value("runs", json::array())) {
                ++summary.runs;
                if (run.at("final").is_number()) {
                    summary.figures.push_back(run.at("final").get<double>());
                }
                const std::string outcome = run.value("outcome", "ok");
                if (outcome != "ok") {
                    summary.failures.push_back("run " + std::to_string(run.value("repetition", summary.runs)) + ": "
                                               + outcome + (run.value("detail", "").empty() ? "" : ": " + run.value("detail", "")));
                }
            }
            results.cases.push_back(summary);
        }
    } catch (const json::exception& problem) {
        error = std::string("unexpected content: ") + problem.what();
        return false;
    }
    return true;
}

bool loadResultsFile(const std::string& path, ResultsFile& results, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot open " + path;
        return false;
    }
    const json document = json::parse(file, nullptr, false);
    if (document.is_discarded()) {
        error = path + " is not JSON";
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
