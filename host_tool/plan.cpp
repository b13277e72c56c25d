#include "plan.h"

#include <algorithm>

namespace host_tool {

namespace {

bool hasAll(const std::vector<std::string>& words)
{
    return std::find(words.begin(), words.end(), "all") != words.end();
}

std::vector<Test> chosenTests(const std::vector<std::string>& words)
{
    if (hasAll(words)) {
        return allTests();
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
    cases.clear();
    return parseSizeWords(settings.sizes, sizes, error) && chosenSets(settings, acceptedSets, sets, error)
           && planCases(chosenTests(settings.tests), sets, sizes, cases, error);
}

} // namespace host_tool
