#include "host_tool/cli/resume_check.h"

#include <algorithm>
#include <cstdio>
#include <tuple>

namespace host_tool {

namespace {

// The words of a list, in order: "CPU, RAM"; "none" for none.
std::string listText(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& word : words) {
        text += (text.empty() ? "" : ", ") + word;
    }
    return text.empty() ? "none" : text;
}

std::vector<std::string> numberWords(const std::vector<int>& numbers)
{
    std::vector<std::string> words;
    for (int number : numbers) {
        words.push_back(std::to_string(number));
    }
    return words;
}

// The tests, sets or sizes of a plan, each once, in the plan's order (sizes
// ascending).
std::string testsOf(const std::vector<CaseSpec>& plan)
{
    std::vector<std::string> words;
    for (Test test : allTests()) {
        if (std::any_of(plan.begin(), plan.end(), [&](const CaseSpec& spec) { return spec.test == test; })) {
            words.push_back(testWord(test));
        }
    }
    return listText(words);
}

std::string setsOf(const std::vector<CaseSpec>& plan)
{
    std::vector<std::string> words;
    for (InstructionSet set : allSets()) {
        if (std::any_of(plan.begin(), plan.end(),
                        [&](const CaseSpec& spec) { return spec.test != Test::Lat && spec.set == set; })) {
            words.push_back(setLabel(set));
        }
    }
    return listText(words);
}

std::string sizesOf(const std::vector<CaseSpec>& plan)
{
    std::vector<int> sizes;
    for (const CaseSpec& spec : plan) {
        if (spec.test != Test::Cpu && std::find(sizes.begin(), sizes.end(), spec.sizeKb) == sizes.end()) {
            sizes.push_back(spec.sizeKb);
        }
    }
    std::sort(sizes.begin(), sizes.end());
    std::vector<std::string> words;
    for (int size : sizes) {
        words.push_back(sizeLabel(size));
    }
    return listText(words);
}

// The same cases, whatever their order.
bool samePlan(std::vector<CaseSpec> a, std::vector<CaseSpec> b)
{
    const auto before = [](const CaseSpec& x, const CaseSpec& y) {
        return std::tie(x.test, x.set, x.sizeKb, x.copies) < std::tie(y.test, y.set, y.sizeKb, y.copies);
    };
    std::sort(a.begin(), a.end(), before);
    std::sort(b.begin(), b.end(), before);
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), sameCase);
}

struct Setting {
    const char* name;
    std::string recorded;
    std::string now;
};

std::string numberOrNone(const std::optional<double>& value)
{
    if (!value) {
        return "none";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%g", *value);
    return text;
}

} // namespace

bool sameSweepSettings(const SweepJournal& journal, const RunSettings& settings,
                       const std::vector<CaseSpec>& planned, const std::optional<std::string>& moduleSha256,
                       std::string& error)
{
    const RecordedSettings& recorded = journal.settings;
    std::vector<CaseSpec> recordedPlan = journal.plan;
    for (const SkippedCase& entry : journal.skipped) {
        recordedPlan.push_back(entry.spec);
    }
    std::vector<int> cores;
    for (const CorePlace& place : settings.coreOrder) {
        cores.push_back(place.core);
    }
    const bool untilCv = settings.untilCv > 0;
    const Setting settingsInTurn[] = {
        {"--tests", testsOf(recordedPlan), testsOf(planned)},
        {"--sets", setsOf(recordedPlan), setsOf(planned)},
        {"--sizes", sizesOf(recordedPlan), sizesOf(planned)},
        {"--copies", listText(numberWords(recorded.copyCounts)), listText(numberWords(settings.copyCounts))},
        // --core before --cores: it pins the one copy, and so fills the order too.
        {"--core", recorded.pinnedCore >= 0 ? std::to_string(recorded.pinnedCore) : "none",
         settings.core >= 0 ? std::to_string(settings.core) : "none"},
        {"--cores", listText(numberWords(recorded.cores)), listText(numberWords(cores))},
        {"--seconds", std::to_string(recorded.seconds), std::to_string(settings.seconds)},
        {"--repetitions", std::to_string(recorded.repetitions), std::to_string(settings.repetitions)},
        {"--warmup", std::to_string(recorded.warmupRounds), std::to_string(settings.warmup)},
        {"--until-cv", numberOrNone(recorded.untilCvPercent),
         numberOrNone(untilCv ? std::optional<double>(settings.untilCv) : std::nullopt)},
        {"--max-repetitions", numberOrNone(recorded.maxRepetitions),
         numberOrNone(untilCv ? std::optional<double>(settings.maxRepetitions) : std::nullopt)},
        {"--module", recorded.modulePath, settings.modulePath},
        {"--latency", recorded.latencyPath.value_or(settings.latencyPath), settings.latencyPath},
        {"--marker", recorded.marker, settings.marker},
        {"the module's SHA-256", recorded.moduleSha256.value_or("unknown"), moduleSha256.value_or("unknown")},
    };
    for (const Setting& setting : settingsInTurn) {
        if (setting.recorded != setting.now) {
            error = std::string(setting.name) + " differs (the file's sweep: " + setting.recorded
                    + "; this command line: " + setting.now + ")";
            return false;
        }
    }
    // Tests, sets and sizes alike make the same cases; this holds what a
    // hand-edited plan could still change.
    if (!samePlan(recordedPlan, planned)) {
        error = "the cases differ from the file's plan";
        return false;
    }
    return true;
}

} // namespace host_tool
