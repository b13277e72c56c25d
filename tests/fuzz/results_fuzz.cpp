// tarne_host's reader of result files (what compare, plot and fleet load)
// on files built by results_grammar.cpp, valid and mutated, and on raw
// bytes: a file either loads with every number in its range, and as built
// when it was not mutated, or is refused with one line that names the file
// and the field, never with an exception's text.
#include "host_tool/export/results_json.h"
#include "tests/fuzz/fuzz_require.h"
#include "tests/fuzz/results_grammar.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

bool within(const std::optional<double>& value, double lowest, double highest)
{
    return !value || (std::isfinite(*value) && *value >= lowest && *value <= highest);
}

template <typename T>
bool withinWhole(const std::optional<T>& value, long long highest)
{
    return !value || (*value >= 0 && *value <= highest);
}

void requireInRange(const host_tool::ResultsFile& results)
{
    FUZZ_REQUIRE(results.pinnedCore >= -1 && results.pinnedCore <= 1023);
    for (const host_tool::CacheLevel& cache : results.caches) {
        FUZZ_REQUIRE(cache.level >= 0 && cache.level <= 16 && cache.kb >= 0 && cache.kb <= 1LL << 40);
    }
    for (const host_tool::CaseSummary& summary : results.cases) {
        const host_tool::CaseSpec& spec = summary.spec;
        if (spec.test == host_tool::Test::Cpu) {
            FUZZ_REQUIRE(spec.sizeKb == 0);
        } else {
            const std::vector<int> sizes = host_tool::sizeTable(spec.test);
            FUZZ_REQUIRE(spec.sizeKb >= sizes.front() && spec.sizeKb <= sizes.back());
        }
        FUZZ_REQUIRE(spec.copies >= 1 && spec.copies <= 1024);
        FUZZ_REQUIRE(within(summary.median, 0, 1e12) && within(summary.min, 0, 1e12) && within(summary.max, 0, 1e12));
        for (const double figure : summary.figures) {
            FUZZ_REQUIRE(within(figure, 0, 1e12));
        }
    }
    if (results.fingerprint) {
        const host_tool::Fingerprint& f = *results.fingerprint;
        FUZZ_REQUIRE(withinWhole(f.logicalCores, 1 << 30) && withinWhole(f.physicalCores, 1 << 30));
        FUZZ_REQUIRE(withinWhole(f.packages, 1 << 30) && withinWhole(f.numaNodes, 1 << 30));
        FUZZ_REQUIRE(withinWhole(f.memoryTotalKb, 1LL << 50) && withinWhole(f.swapFreeKb, 1LL << 50));
        FUZZ_REQUIRE(within(f.currentMhz, 0, 1e6) && within(f.nominalMhz, 0, 1e6));
        for (const auto& load : {f.loadAtStart, f.loadAtEnd}) {
            FUZZ_REQUIRE(!load || (within(load->oneMinute, 0, 1e6) && within(load->fifteenMinutes, 0, 1e6)));
        }
    }
}

// "<path>: cases/3/aggregate/median: why", or the whole file's fault after
// its name: one line, naming the place.
bool namesItsPlace(const std::string& error, const std::string& path)
{
    if (error.find('\n') != std::string::npos || error.find("json.exception") != std::string::npos
        || error.rfind(path, 0) != 0) {
        return false;
    }
    const std::string rest = error.substr(path.size());
    for (const char* whole : {" is not JSON (byte ", " holds a number beyond a double's range (byte ",
                              " is nested deeper than 64 levels", " is larger than 64 MiB"}) {
        if (rest.rfind(whole, 0) == 0) {
            return true;
        }
    }
    if (rest.rfind(": the top level: ", 0) == 0) {
        return true;
    }
    const std::string::size_type end = rest.find(": ", 2);
    const std::string field = rest.substr(2, end == std::string::npos ? 0 : end - 2);
    return rest.rfind(": ", 0) == 0 && !field.empty()
           && field.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/")
                  == std::string::npos
           && rest.size() > end + 2;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("results_fuzz." + std::to_string(getpid()) + ".json")).string();
    const GrammarFile file = buildResultsFile(data, size);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << file.text;
    }
    host_tool::ResultsFile results;
    std::string error;
    if (!host_tool::loadResultsFile(path, results, error)) {
        FUZZ_REQUIRE(!file.valid);
        FUZZ_REQUIRE(namesItsPlace(error, path));
        return 0;
    }
    requireInRange(results);
    if (file.valid) {
        FUZZ_REQUIRE(results.cases.size() == file.cases.size());
        for (size_t i = 0; i < file.cases.size(); ++i) {
            const GrammarCase& built = file.cases[i];
            FUZZ_REQUIRE(host_tool::caseName(results.cases[i].spec) == built.name);
            FUZZ_REQUIRE(results.cases[i].median.has_value() == built.hasMedian);
            FUZZ_REQUIRE(!built.hasMedian || *results.cases[i].median == built.median);
            FUZZ_REQUIRE(results.cases[i].figures == built.figures);
        }
    }
    return 0;
}
