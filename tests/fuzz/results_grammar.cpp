#include "tests/fuzz/results_grammar.h"

#include "host_tool/model/cases.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>

using json = nlohmann::ordered_json;

namespace {

template <typename T>
const T& pick(FuzzedDataProvider& bytes, const std::vector<T>& choices)
{
    return choices[bytes.ConsumeIntegralInRange<std::size_t>(0, choices.size() - 1)];
}

// A figure as the module reports them: whole MFLOP/s or MB/s, or a median
// between two of them.
double figure(FuzzedDataProvider& bytes)
{
    return bytes.ConsumeIntegralInRange<int>(0, 20000000) / (bytes.ConsumeBool() ? 1.0 : 2.0);
}

json caseJson(FuzzedDataProvider& bytes, int version, GrammarCase& built)
{
    host_tool::CaseSpec spec;
    spec.test = pick(bytes, host_tool::allTests());
    spec.set = pick(bytes, host_tool::allSets());
    if (spec.test != host_tool::Test::Cpu) {
        spec.sizeKb = pick(bytes, host_tool::sizeTable(spec.test));
    }
    spec.copies = version >= 2 ? bytes.ConsumeIntegralInRange<int>(1, 4) : 1;
    json runs = json::array();
    const int runCount = bytes.ConsumeIntegralInRange<int>(0, 4);
    for (int i = 0; i < runCount; ++i) {
        json run = {{"repetition", i + 1}, {"outcome", "ok"}, {"final", nullptr}};
        if (bytes.ConsumeBool()) {
            run["final"] = figure(bytes);
            built.figures.push_back(run["final"].get<double>());
        }
        runs.push_back(run);
    }
    built.name = host_tool::caseName(spec);
    built.hasMedian = bytes.ConsumeBool();
    built.median = built.hasMedian ? figure(bytes) : 0;
    const json median = built.hasMedian ? json(built.median) : json(nullptr);
    json entry = {{"test", host_tool::testWord(spec.test)},
                  // The latency probe has no set: null, as run --json writes it.
                  {"set", spec.test == host_tool::Test::Lat ? json(nullptr) : json(host_tool::setLabel(spec.set))},
                  {"sizeKb", spec.test == host_tool::Test::Cpu ? json(nullptr) : json(spec.sizeKb)}};
    if (version >= 2) {
        entry["copies"] = spec.copies;
    }
    entry["key"] = host_tool::resultKey(spec.test);
    entry["unit"] = host_tool::unitName(spec.test);
    entry["failed"] = bytes.ConsumeBool();
    entry["aggregate"] = {{"count", runCount}, {"median", median}, {"min", median}, {"max", median},
                          {"mean", median}, {"cv", nullptr}, {"errCount", 0}, {"outliers", 0}};
    entry["runs"] = runs;
    return entry;
}

json fingerprintJson(FuzzedDataProvider& bytes)
{
    const auto count = [&bytes]() { return bytes.ConsumeBool() ? json(bytes.ConsumeIntegralInRange<int>(1, 256)) : json(nullptr); };
    return {
        {"processor", {{"name", "Some CPU"}, {"vendor", "GenuineIntel"},
                       {"signature", bytes.ConsumeBool() ? json{{"family", 6}, {"model", 85}, {"stepping", 7},
                                                                {"raw", "00050657"}}
                                                         : json(nullptr)},
                       {"microcode", nullptr}}},
        {"cores", {{"logical", count()}, {"physical", count()}, {"smt", "on"}, {"packages", count()},
                   {"numaNodes", count()}}},
        {"caches", {{"source", "sysfs"}, {"levels", {{{"level", 1}, {"type", "Data"}, {"kb", 32}}}}}},
        {"memory", {{"totalKb", 16000000}, {"availableKb", 8000000}, {"swapTotalKb", 0}, {"swapFreeKb", 0}}},
        {"os", {{"name", "Debian"}, {"system", "Linux"}, {"kernel", "6.1.0"}}},
        {"hypervisor", {{"present", bytes.ConsumeBool()}, {"vendor", nullptr}}},
        {"power", {{"governor", "performance"}, {"boost", "off"}, {"currentMhz", 2400.5}, {"nominalMhz", nullptr},
                   {"scheme", nullptr}}},
        {"transparentHugePages", "madvise"},
        {"loadAverage", {{"start", {0.5, 0.25, 0.125}}, {"end", nullptr}}},
        {"module", {{"path", "/usr/bin/tarne_mark"}, {"sha256", nullptr}}},
    };
}

json validDocument(FuzzedDataProvider& bytes, std::vector<GrammarCase>& built)
{
    const int version = bytes.ConsumeBool() ? 2 : 1;
    json document = {
        {"format", "tarne_host results"},
        {"version", version},
        {"date", "2026-12-16T21:21:08Z"},
        {"host", bytes.ConsumeRandomLengthString(16)},
        {"commandLine", "tarne_host run"},
        {"tarneHost", {{"version", "1.0.0"}, {"commit", bytes.ConsumeBool() ? json("89769e3f3850") : json(nullptr)}}},
        {"caches", {{{"level", 1}, {"type", "Data"}, {"kb", 32}}, {{"level", 2}, {"type", "Unified"}, {"kb", 1024}}}},
    };
    if (bytes.ConsumeBool()) {
        document["fingerprint"] = fingerprintJson(bytes);
    }
    document["pinnedCore"] = bytes.ConsumeBool() ? json(bytes.ConsumeIntegralInRange<int>(0, 1023)) : json(nullptr);
    document["seconds"] = 2;
    document["repetitions"] = bytes.ConsumeIntegralInRange<int>(1, 1000);
    document["sweep"] = {{"plannedRuns", 1}, {"finishedRuns", 1}, {"interrupted", bytes.ConsumeBool()}};
    json cases = json::array();
    const int caseCount = bytes.ConsumeIntegralInRange<int>(0, 4);
    for (int i = 0; i < caseCount; ++i) {
        built.emplace_back();
        cases.push_back(caseJson(bytes, version, built.back()));
    }
    document["cases"] = cases;
    return document;
}

// Every place in the document, as JSON pointers: the top first.
void places(const json& value, const json::json_pointer& at, std::vector<json::json_pointer>& found)
{
    found.push_back(at);
    if (value.is_object()) {
        for (const auto& [key, member] : value.items()) {
            places(member, at / key, found);
        }
    } else if (value.is_array()) {
        for (std::size_t i = 0; i < value.size(); ++i) {
            places(value[i], at / i, found);
        }
    }
}

// Arrays inside arrays, depth deep, around a number.
json nested(int depth)
{
    json value = 1;
    for (int i = 0; i < depth; ++i) {
        value = json::array({std::move(value)});
    }
    return value;
}

// One value of the document replaced by a hostile one, or taken away.
void mutate(json& document, FuzzedDataProvider& bytes)
{
    std::vector<json::json_pointer> found;
    places(document, json::json_pointer(), found);
    const json::json_pointer at = pick(bytes, found);
    switch (bytes.ConsumeIntegralInRange<int>(0, 13)) {
    case 0: document[at] = "NaN"; break;
    case 1: document[at] = -1; break;
    case 2: document[at] = 1e308; break;
    case 3: document[at] = std::int64_t(1) << 62; break;
    case 4: document[at] = std::numeric_limits<std::uint64_t>::max(); break;
    case 5: document[at] = nullptr; break;
    case 6: document[at] = json::array(); break;
    case 7: document[at] = json::object(); break;
    case 8: document[at] = true; break;
    case 9: document[at] = nested(bytes.ConsumeIntegralInRange<int>(1, 100)); break;
    case 10: document[at] = bytes.ConsumeRandomLengthString(32); break;
    case 11: document[at] = bytes.ConsumeFloatingPoint<double>(); break;
    case 12: document[at] = bytes.ConsumeIntegral<std::int64_t>(); break;
    default:
        if (!at.empty()) {
            json& parent = document[at.parent_pointer()];
            if (parent.is_object()) {
                parent.erase(at.back());
            } else {
                parent.erase(static_cast<std::size_t>(std::stoul(at.back())));
            }
        }
    }
}

} // namespace

GrammarFile buildResultsFile(const uint8_t* data, std::size_t size)
{
    FuzzedDataProvider bytes(data, size);
    GrammarFile file;
    // One input in eight is the file's text as it is, for libFuzzer's own
    // mutations of the seeds.
    if (bytes.ConsumeIntegralInRange<int>(0, 7) == 0) {
        file.text = bytes.ConsumeRemainingBytesAsString();
        return file;
    }
    json document = validDocument(bytes, file.cases);
    const int mutations = bytes.ConsumeIntegralInRange<int>(0, 3);
    for (int i = 0; i < mutations; ++i) {
        mutate(document, bytes);
    }
    // Strings of the fuzzer's bytes that are not UTF-8 are written with
    // U+FFFD: raw bytes reach the reader through the other inputs.
    file.text = document.dump(bytes.ConsumeBool() ? 2 : -1, ' ', false, json::error_handler_t::replace);
    file.valid = mutations == 0;
    if (bytes.ConsumeIntegralInRange<int>(0, 7) == 0) {
        const std::size_t cut = bytes.ConsumeIntegralInRange<std::size_t>(0, file.text.size());
        file.valid = file.valid && cut == file.text.size();
        file.text.resize(cut);
    }
    return file;
}
