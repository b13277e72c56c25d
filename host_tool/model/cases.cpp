#include "host_tool/model/cases.h"

#include "common/contract_latency.h"
#include "common/contract_report.h"
#include "common/contract_sizes.h"
#include "common/contract_words.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace host_tool {

namespace {

std::string upperCased(std::string text)
{
    for (char& c : text) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

// One size: digits and an optional K, M or G (KB when bare).
bool parseSize(const std::string& word, long long& sizeKb)
{
    if (word.empty() || !std::isdigit(static_cast<unsigned char>(word[0]))) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    const long long number = std::strtoll(word.c_str(), &end, 10);
    if (errno != 0 || number > (1LL << 31)) {
        return false;
    }
    const std::string suffix = upperCased(end);
    long long scale = 0;
    if (suffix.empty() || suffix == "K" || suffix == "KB") {
        scale = 1;
    } else if (suffix == "M" || suffix == "MB") {
        scale = 1024;
    } else if (suffix == "G" || suffix == "GB") {
        scale = 1024 * 1024;
    } else {
        return false;
    }
    sizeKb = number * scale;
    return true;
}

bool isTableSize(long long sizeKb)
{
    const std::vector<int> largest = sizeTable(Test::Ram);
    return std::find(largest.begin(), largest.end(), sizeKb) != largest.end();
}

// "4K..4M": the first and last size of a test's table.
std::string tableRange(Test test, const char* between)
{
    const std::vector<int> sizes = sizeTable(test);
    return sizeLabel(sizes.front()) + between + sizeLabel(sizes.back());
}

} // namespace

const std::vector<Test>& allTests()
{
    static const std::vector<Test> tests = {Test::Cpu, Test::Cache, Test::Ram, Test::Lat};
    return tests;
}

const std::vector<InstructionSet>& allSets()
{
    static const std::vector<InstructionSet> sets = {InstructionSet::Sse, InstructionSet::Sse2, InstructionSet::Amd3dnow};
    return sets;
}

const char* testWord(Test test)
{
    switch (test) {
    case Test::Cpu: return contract::cpuWord;
    case Test::Cache: return contract::cacheWord;
    case Test::Ram: return contract::ramWord;
    case Test::Lat: return "LAT"; // tarne_host's word: tarne_latency takes no test word
    }
    return "";
}

const char* setWord(InstructionSet set)
{
    switch (set) {
    case InstructionSet::Sse: return contract::sseWord;
    case InstructionSet::Sse2: return contract::sse2Word;
    case InstructionSet::Amd3dnow: return contract::amd3dnowWord;
    }
    return "";
}

const char* setLabel(InstructionSet set)
{
    switch (set) {
    case InstructionSet::Sse: return contract::sseLabel;
    case InstructionSet::Sse2: return contract::sse2Label;
    case InstructionSet::Amd3dnow: return contract::amd3dnowLabel;
    }
    return "";
}

bool testFromWord(const std::string& word, Test& test)
{
    for (Test candidate : allTests()) {
        if (upperCased(word) == testWord(candidate)) {
            test = candidate;
            return true;
        }
    }
    return false;
}

bool setFromWord(const std::string& word, InstructionSet& set)
{
    for (InstructionSet candidate : allSets()) {
        if (upperCased(word) == setWord(candidate)) {
            set = candidate;
            return true;
        }
    }
    return false;
}

const char* resultKey(Test test)
{
    return test == Test::Lat ? contract::averageNanosecondsKey
           : test == Test::Ram ? contract::averageKey
                               : contract::mflopsKey;
}

const char* unitName(Test test)
{
    return test == Test::Lat ? "ps" : test == Test::Ram ? "MB/s" : "MFLOP/s";
}

bool lowerIsBetter(Test test)
{
    return test == Test::Lat;
}

double speedRatio(Test test, double ratio)
{
    return lowerIsBetter(test) ? 1.0 / ratio : ratio;
}

std::vector<int> sizeTable(Test test)
{
    std::vector<int> sizes;
    if (test == Test::Cpu) {
        return sizes;
    }
    // tarne_latency rounds its K to the RAM sizes: the same table.
    const int count = test == Test::Cache ? contract::cacheSizeCount : contract::ramSizeCount;
    for (int i = 0; i < count; ++i) {
        sizes.push_back(contract::tableSizeKb(i));
    }
    return sizes;
}

std::string sizeLabel(int sizeKb)
{
    if (sizeKb >= 1048576 && sizeKb % 1048576 == 0) {
        return std::to_string(sizeKb / 1048576) + "G";
    }
    if (sizeKb >= 1024 && sizeKb % 1024 == 0) {
        return std::to_string(sizeKb / 1024) + "M";
    }
    return std::to_string(sizeKb) + "K";
}

bool sameCase(const CaseSpec& a, const CaseSpec& b)
{
    return a.test == b.test && a.set == b.set && a.sizeKb == b.sizeKb && a.copies == b.copies && a.load == b.load
           && a.loadSizeKb == b.loadSizeKb;
}

std::string caseName(const CaseSpec& spec)
{
    std::string name = testWord(spec.test);
    if (spec.test != Test::Lat) {
        name += std::string(" ") + setLabel(spec.set);
    }
    if (spec.test != Test::Cpu) {
        name += " " + sizeLabel(spec.sizeKb);
    }
    if (spec.copies > 1) {
        name += " x" + std::to_string(spec.copies);
    }
    if (spec.load > 0) {
        name += " load " + std::to_string(spec.load);
    }
    return name;
}

CaseSpec loaderCase(const CaseSpec& spec)
{
    return {Test::Ram, InstructionSet::Sse2, spec.loadSizeKb};
}

bool parseSizeWords(const std::vector<std::string>& words, SizeRequest& request, std::string& error)
{
    request = SizeRequest();
    for (const std::string& word : words) {
        if (upperCased(word) == "ALL") {
            request.everySize = true;
            continue;
        }
        const std::string::size_type dots = word.find("..");
        long long from = 0;
        long long to = 0;
        const bool parsed = dots == std::string::npos
                                ? parseSize(word, from) && parseSize(word, to)
                                : parseSize(word.substr(0, dots), from) && parseSize(word.substr(dots + 2), to);
        if (!parsed || !isTableSize(from) || !isTableSize(to) || from > to) {
            error = "size \"" + word + "\": sizes are powers of two from " + tableRange(Test::Ram, " to ")
                    + " (4K, 8K, ... 512K, 1M, ... 1G), ranges read FROM..TO";
            return false;
        }
        for (long long size = from; size <= to; size *= 2) {
            request.sizesKb.push_back(static_cast<int>(size));
        }
    }
    std::sort(request.sizesKb.begin(), request.sizesKb.end());
    request.sizesKb.erase(std::unique(request.sizesKb.begin(), request.sizesKb.end()), request.sizesKb.end());
    return true;
}

bool planCases(const std::vector<Test>& tests, const std::vector<InstructionSet>& sets,
               const SizeRequest& sizes, std::vector<CaseSpec>& cases, std::string& error)
{
    cases.clear();
    std::vector<int> unused = sizes.sizesKb;
    for (Test test : tests) {
        std::vector<int> testSizes;
        if (test == Test::Cpu) {
            testSizes.push_back(0);
        } else if (sizes.everySize) {
            testSizes = sizeTable(test);
        } else {
            for (int size : sizeTable(test)) {
                if (std::find(sizes.sizesKb.begin(), sizes.sizesKb.end(), size) != sizes.sizesKb.end()) {
                    testSizes.push_back(size);
                    unused.erase(std::remove(unused.begin(), unused.end(), size), unused.end());
                }
            }
            if (testSizes.empty()) {
                error = std::string("none of the sizes given lies in the ") + testWord(test) + " table ("
                        + tableRange(test, "..") + ")";
                return false;
            }
        }
        if (test == Test::Lat) {
            for (int size : testSizes) {
                cases.push_back({test, InstructionSet::Sse, size});
            }
            continue;
        }
        for (InstructionSet set : sets) {
            for (int size : testSizes) {
                cases.push_back({test, set, size});
            }
        }
    }
    const bool sizedTest = std::find_if(tests.begin(), tests.end(), [](Test t) { return t != Test::Cpu; }) != tests.end();
    if (sizedTest && !unused.empty()) {
        error = "size " + sizeLabel(unused.front()) + " lies in the table of none of the tests chosen "
                "(CACHE " + tableRange(Test::Cache, "..") + ", RAM " + tableRange(Test::Ram, "..") + ")";
        return false;
    }
    return true;
}

} // namespace host_tool
