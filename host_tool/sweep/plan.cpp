#include "host_tool/sweep/plan.h"

#include <algorithm>

namespace host_tool {

namespace {

bool hasAll(const std::vector<std::string>& words)
{
    return std::find(words.begin(), words.end(), "all") != words.end();
}

std::vector<Test> chosenTests(const std::vector<std::string>& words)
{
    // "all" is the module's three tests, as it always was: the latency
    // probe is asked for by name, so that the sweeps people already run
    // neither grow nor change their files.
    if (hasAll(words)) {
        return {Test::Cpu, Test::Cache, Test::Ram};
    }
    std::vector<Test> tests;
    for (Test test : allTests()) {
        for (const std::string& word : words) {
            Test named;
            if (testFromWord(word, named) && named == test) {
                tests.push_back(test);
                break;
            }
        }
    }
    return tests;
}

// The named sets, or for "all" those the module accepts.
bool chosenSets(const RunSettings& settings, const SetProbe& acceptedSets, std::vector<InstructionSet>& sets,
                std::string& error)
{
    sets.clear();
    if (hasAll(settings.sets)) {
        if (!acceptedSets(sets, error)) {
            return false;
        }
        if (sets.empty()) {
            error = "the module refused every instruction set; is " + settings.marker + " its marker word?";
            return false;
        }
        return true;
    }
    for (InstructionSet set : allSets()) {
        for (const std::string& word : settings.sets) {
            InstructionSet named;
            if (setFromWord(word, named) && named == set) {
                sets.push_back(set);
                break;
            }
        }
    }
    return true;
}

} // namespace

bool planRun(const RunSettings& settings, const SetProbe& acceptedSets, std::vector<CaseSpec>& cases,
             std::string& error)
{
    if (settings.untilCv > 0 && settings.repetitions < 3) {
        error = "--until-cv needs at least 3 repetitions first (-r 3): a CV of fewer runs says little";
        return false;
    }
    if (settings.untilCv > 0 && settings.maxRepetitions < settings.repetitions) {
        error = "--max-repetitions " + std::to_string(settings.maxRepetitions) + " is below the "
                + std::to_string(settings.repetitions) + " repetitions asked for";
        return false;
    }
    SizeRequest sizes;
    std::vector<InstructionSet> sets;
    std::vector<CaseSpec> single;
    cases.clear();
    if (!parseSizeWords(settings.sizes, sizes, error) || !chosenSets(settings, acceptedSets, sets, error)
        || !planCases(chosenTests(settings.tests), sets, sizes, single, error)) {
        return false;
    }
    const bool latency = std::any_of(single.begin(), single.end(), [](const CaseSpec& s) { return s.test == Test::Lat; });
    if (latency && settings.copyCounts != std::vector<int>{1}) {
        error = "--tests lat runs one latency probe at a time: --copies adds figures, and latencies do not add up";
        return false;
    }
    if (!settings.loadCounts.empty() && !latency) {
        error = "--load runs the lat cases under load: add lat to --tests";
        return false;
    }
    for (const CaseSpec& spec : single) {
        if (spec.test == Test::Lat && !settings.loadCounts.empty()) {
            for (int load : settings.loadCounts) {
                cases.push_back(spec);
                cases.back().load = load;
                cases.back().loadSizeKb = load > 0 ? settings.loadSizeKb : 0;
            }
            continue;
        }
        for (int count : settings.copyCounts) {
            cases.push_back(spec);
            cases.back().copies = count;
        }
    }
    return true;
}

bool planLoad(RunSettings& settings, int defaultSizeKb, std::string& error)
{
    settings.loadCounts.clear();
    if (settings.load.empty()) {
        if (!settings.loadSize.empty()) {
            error = "--load-size is the loaders' buffer: give their counts with --load";
            return false;
        }
        return true;
    }
    if (!parseLoadWords(settings.load, settings.loadCounts, error)) {
        return false;
    }
    settings.loadSizeKb = defaultSizeKb;
    if (!settings.loadSize.empty()) {
        SizeRequest size;
        if (!parseSizeWords({settings.loadSize}, size, error) || size.everySize || size.sizesKb.size() != 1) {
            error = "--load-size " + settings.loadSize + ": one size of the RAM table, such as 256M";
            return false;
        }
        settings.loadSizeKb = size.sizesKb.front();
    }
    return true;
}

bool planCopies(RunSettings& settings, const Topology& topology, std::string& error)
{
    if (settings.core >= 0 && !settings.cores.empty()) {
        error = "--core and --cores both name cores: --core pins one copy, --cores the cores of several";
        return false;
    }
    std::vector<int> named;
    if (!parseCoreWords(settings.cores, named, error)) {
        return false;
    }
    for (int core : named) {
        if (!topology.cores.empty()
            && std::none_of(topology.cores.begin(), topology.cores.end(),
                            [&](const CorePlace& place) { return place.core == core; })) {
            error = "core " + std::to_string(core) + " (--cores) is not one this process may run on ("
                    + std::to_string(topology.cores.size()) + " usable cores)";
            return false;
        }
    }
    const int usable = !named.empty() ? static_cast<int>(named.size()) : static_cast<int>(topology.cores.size());
    if (!parseCopyWords(settings.copies, usable, settings.copyCounts, error)) {
        return false;
    }
    const int mostLoad = settings.loadCounts.empty() ? 0 : settings.loadCounts.back();
    if (mostLoad + 1 > usable) {
        error = "--load " + std::to_string(mostLoad) + ": the latency probe and its " + std::to_string(mostLoad)
                + " loaders need " + std::to_string(mostLoad + 1) + " cores of their own, and there are only "
                + std::to_string(usable) + (named.empty() ? " usable cores on this machine" : " cores in --cores");
        return false;
    }
    const int most = std::max(settings.copyCounts.back(), mostLoad + 1);
    if (settings.core >= 0 && most > 1) {
        error = "--core pins a single copy: name the cores of " + std::to_string(most) + " copies with --cores";
        return false;
    }
    if (most > usable) {
        error = "--copies " + std::to_string(most) + ": there are only " + std::to_string(usable)
                + (named.empty() ? " usable cores on this machine" : " cores in --cores")
                + ", and every copy needs one of its own";
        return false;
    }
    settings.coreOrder.clear();
    if (!named.empty()) {
        for (int core : named) {
            settings.coreOrder.push_back(placeOf(topology, core));
        }
    } else if (settings.core >= 0) {
        settings.coreOrder.push_back(placeOf(topology, settings.core));
    } else if (most > 1) {
        settings.coreOrder = defaultCoreOrder(topology);
    }
    return true;
}

long long memoryNeededKb(const CaseSpec& spec)
{
    constexpr long long processKb = 16 * 1024; // the module's code, stack and report, with room to spare
    return static_cast<long long>(spec.copies) * (spec.sizeKb + processKb)
           + static_cast<long long>(spec.load) * (spec.loadSizeKb + processKb);
}

void skipCasesBeyondMemory(std::vector<CaseSpec>& cases, long long availableKb, std::vector<SkippedCase>& skipped)
{
    std::vector<CaseSpec> kept;
    for (const CaseSpec& spec : cases) {
        const long long needed = memoryNeededKb(spec);
        if (needed * 10 > availableKb * 9) {
            skipped.push_back({spec, needed, availableKb});
        } else {
            kept.push_back(spec);
        }
    }
    cases = kept;
}

} // namespace host_tool
