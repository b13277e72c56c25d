#include "host_tool/export/sweep_journal.h"

#include "host_tool/export/case_identity.h"
#include "host_tool/export/fingerprint_json.h"
#include "host_tool/export/json_fields.h"
#include "host_tool/export/results_json.h"

#include <climits>

using json = nlohmann::ordered_json;

namespace host_tool {

namespace {

// Bounds well beyond anything a sweep writes and within what the fields'
// types hold.
constexpr long long mostFigure = 1LL << 53;
constexpr double mostSeconds = 1e9;
constexpr std::size_t mostEntries = 1 << 20;
constexpr long long mostCore = 1 << 20;
constexpr long long mostRepetitions = 1000; // as --repetitions and --max-repetitions allow

constexpr Presence required = Presence::required;
constexpr Presence nullable = Presence::nullable;
constexpr Presence optional = Presence::optional;

std::vector<long long> wholes(const JsonField& array, long long lowest, long long highest)
{
    std::vector<long long> values;
    for (const JsonField& item : array.elements(mostEntries)) {
        values.push_back(item.whole(lowest, highest));
    }
    return values;
}

int smallWhole(const JsonField& object, const char* key, long long lowest, long long highest)
{
    return static_cast<int>(*object.whole(key, lowest, highest, required));
}

// -1 where the file says null: a place the system did not tell.
int placeNumber(const JsonField& object, const char* key)
{
    const std::optional<long long> value = object.whole(key, 0, mostCore, nullable);
    return value ? static_cast<int>(*value) : -1;
}

// The fields a run and each of its copies have alike.
void readOutcomeAndFigures(const JsonField& entry, RunRecord& run)
{
    run.seconds = *entry.number("seconds", 0, mostSeconds, required);
    run.ended = *entry.flag("ended", required);
    run.exitCode = smallWhole(entry, "exitCode", INT_MIN, INT_MAX);
    const JsonField outcome = entry.field("outcome");
    if (!outcomeFromName(outcome.text(), run.outcome)) {
        outcome.fail("not an outcome tarne_host writes");
    }
    run.detail = *entry.text("detail", required);
    run.periodic = wholes(entry.field("periodic"), 0, mostFigure);
    run.finalFigure = entry.whole("final", 0, mostFigure, nullable);
    for (const JsonField& item : entry.field("megabytes").elements(mostEntries)) {
        run.megabytes.push_back(item.number(0, static_cast<double>(mostFigure)));
    }
    run.readWrite = wholes(entry.field("rw"), 0, mostFigure);
    run.readOnly = wholes(entry.field("ro"), 0, mostFigure);
    for (long long line : wholes(entry.field("errLines"), 1, INT_MAX)) {
        run.errLines.push_back(static_cast<int>(line));
    }
}

CopyRecord copyOf(const JsonField& entry, double runStart)
{
    CopyRecord copy;
    copy.place = {placeNumber(entry, "core"), placeNumber(entry, "package"), placeNumber(entry, "physicalCore"),
                  placeNumber(entry, "node")};
    copy.startOffset = *entry.number("startSeconds", runStart, mostSeconds, required) - runStart;
    const std::optional<double> firstResult = entry.number("firstResultSeconds", runStart, mostSeconds, nullable);
    copy.firstResultOffset = firstResult ? *firstResult - runStart : -1;
    readOutcomeAndFigures(entry, copy.run);
    return copy;
}

RunRecord runOf(const JsonField& entry, const CaseSpec& spec, const std::optional<ReportHeader>& header)
{
    RunRecord run;
    run.repetition = smallWhole(entry, "repetition", 1, mostRepetitions);
    run.commandLine = *entry.text("commandLine", required);
    run.startSeconds = *entry.number("startSeconds", 0, mostSeconds, required);
    readOutcomeAndFigures(entry, run);
    run.overlap = *entry.number("overlap", 0, 1, required);
    const JsonField copies = entry.field("copies");
    for (const JsonField& copy : copies.elements(mostEntries)) {
        run.copies.push_back(copyOf(copy, run.startSeconds));
        run.copies.back().run.repetition = run.repetition;
    }
    // A loaded LAT run's copies are its probe and its loaders.
    const int processes = spec.copies + spec.load;
    if (run.copies.size() != static_cast<std::size_t>(processes)) {
        copies.fail("not " + std::to_string(processes) + " copies, as its case has");
    }
    if (spec.load > 0) {
        run.loadFigure = entry.whole("loadMbs", 0, mostFigure, nullable);
    }
    if (run.outcome != Outcome::Interrupted) {
        run.header = header;
    }
    return run;
}

// The first report's header lines, as the file keeps them for the module.
std::optional<ReportHeader> headerOf(const JsonField& module)
{
    const std::optional<std::string> title = module.text("title", optional);
    if (!title) {
        return std::nullopt;
    }
    return ReportHeader{*title, *module.text("processor", required), *module.text("signature", required),
                        *module.text("os", required), *module.text("memory", required)};
}

void readSettings(const JsonField& top, RecordedSettings& settings)
{
    settings.seconds = smallWhole(top, "seconds", 1, 100000);
    settings.repetitions = smallWhole(top, "repetitions", 1, mostRepetitions);
    settings.warmupRounds = smallWhole(top, "warmupRounds", 0, 100);
    settings.untilCvPercent = top.number("untilCvPercent", 0, 100, nullable);
    const std::optional<long long> most = top.whole("maxRepetitions", 1, mostRepetitions, nullable);
    settings.maxRepetitions = most ? std::optional<int>(static_cast<int>(*most)) : std::nullopt;
    const std::optional<long long> pinned = top.whole("pinnedCore", 0, mostCore, nullable);
    settings.pinnedCore = pinned ? static_cast<int>(*pinned) : -1;
    for (long long count : wholes(top.field("copies"), 1, mostCore)) {
        settings.copyCounts.push_back(static_cast<int>(count));
    }
    for (const JsonField& place : top.field("cores").elements(mostEntries)) {
        settings.cores.push_back(placeNumber(place, "core"));
    }
    const JsonField module = top.field("module");
    settings.modulePath = *module.text("path", required);
    settings.latencyPath = module.text("latency", Presence::optional);
    settings.marker = *module.text("marker", required);
    if (const std::optional<JsonField> identity = top.field("fingerprint").field("module", nullable)) {
        settings.moduleSha256 = identity->text("sha256", nullable);
    }
}

// The runs of each plan case: repetitions 1 to n in order; a run the stop
// interrupted may only end them, and is left out.
void readRuns(const JsonField& top, const std::optional<ReportHeader>& header, SweepJournal& journal)
{
    const int mostRuns = journal.settings.maxRepetitions.value_or(journal.settings.repetitions);
    journal.soFar.runsOfCase.assign(journal.plan.size(), {});
    for (const JsonField& entry : top.field("cases").elements(mostEntries)) {
        const CaseSpec spec = caseIdentityFromJson(entry);
        size_t index = 0;
        while (index < journal.plan.size() && !sameCase(journal.plan[index], spec)) {
            ++index;
        }
        if (index == journal.plan.size()) {
            entry.fail("a case not in the sweep's plan");
        }
        std::vector<RunRecord>& runs = journal.soFar.runsOfCase[index];
        if (!runs.empty()) {
            entry.fail("the case appears twice");
        }
        const std::vector<JsonField> entries = entry.field("runs").elements(mostEntries);
        for (size_t i = 0; i < entries.size(); ++i) {
            RunRecord run = runOf(entries[i], spec, header);
            if (run.repetition != static_cast<int>(i) + 1 || run.repetition > mostRuns) {
                entries[i].field("repetition").fail("not repetition " + std::to_string(i + 1) + " of at most "
                                                    + std::to_string(mostRuns));
            }
            if (run.outcome == Outcome::Interrupted) {
                if (i + 1 != entries.size()) {
                    entries[i].field("outcome").fail("an interrupted run before the case's last");
                }
                break;
            }
            runs.push_back(run);
        }
    }
}

void readJournal(const json& document, SweepJournal& journal)
{
    const JsonField top(document);
    if (!document.is_object() || document.value("format", json()) != resultsFormat) {
        top.fail("not a tarne_host results file");
    }
    if (top.whole("version", 1, LLONG_MAX, required) != resultsVersion) {
        top.field("version").fail("not version " + std::to_string(resultsVersion)
                                  + ", the only one a sweep can be continued from");
    }
    const JsonField sweep = top.field("sweep");
    // Files from before the sweep was kept as it went were written at its end only.
    journal.complete = sweep.flag("complete", optional).value_or(true);
    if (journal.complete) {
        return;
    }
    journal.commandLine = *top.text("commandLine", required);
    journal.soFar.date = *top.text("date", required);
    journal.soFar.wallSeconds = *sweep.number("wallSeconds", 0, mostSeconds, required);
    readSettings(top, journal.settings);
    for (const JsonField& entry : sweep.field("plan").elements(mostEntries)) {
        journal.plan.push_back(caseIdentityFromJson(entry));
    }
    for (const JsonField& entry : top.field("skipped").elements(mostEntries)) {
        journal.skipped.push_back({caseIdentityFromJson(entry), *entry.whole("neededKb", 0, LLONG_MAX, required),
                                   *entry.whole("availableKb", 0, LLONG_MAX, required)});
    }
    for (const JsonField& entry : top.field("warnings").elements(mostEntries)) {
        journal.warnings.push_back({*entry.text("condition", required), *entry.text("detail", required)});
    }
    journal.fingerprint = fingerprintFromJson(top.field("fingerprint"));
    readRuns(top, headerOf(top.field("module")), journal);
}

} // namespace

bool sweepJournalFromJson(const json& document, SweepJournal& journal, std::string& error)
{
    journal = SweepJournal();
    try {
        readJournal(document, journal);
    } catch (const FieldError& problem) {
        error = problem.what();
        return false;
    }
    return true;
}

} // namespace host_tool
