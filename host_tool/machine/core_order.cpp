#include "host_tool/machine/core_order.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <tuple>

namespace host_tool {

namespace {

// A physical core: its logical cores, lowest number first.
struct PhysicalCore {
    std::vector<CorePlace> threads;
};

// A whole number of at most four digits, or -1.
int coreNumber(const std::string& text)
{
    if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos) {
        return -1;
    }
    return std::atoi(text.c_str());
}

// "N" or "FROM..TO" as first and last; -1 in either where a part is no number.
void numberRange(const std::string& word, int& first, int& last)
{
    const std::string::size_type dots = word.find("..");
    first = coreNumber(word.substr(0, dots));
    last = dots == std::string::npos ? first : coreNumber(word.substr(dots + 2));
}

} // namespace

std::vector<CorePlace> defaultCoreOrder(const Topology& topology)
{
    std::vector<CorePlace> cores = topology.cores;
    std::sort(cores.begin(), cores.end(), [](const CorePlace& a, const CorePlace& b) { return a.core < b.core; });

    // Logical cores of one package and core number are SMT siblings; a core
    // whose physical core is unknown counts as one of its own.
    std::map<std::tuple<int, int, int>, size_t> physicalIndex;
    std::vector<PhysicalCore> physical;
    for (const CorePlace& place : cores) {
        const auto key = place.physicalCore < 0 ? std::make_tuple(place.package, -1, place.core)
                                                : std::make_tuple(place.package, place.physicalCore, -1);
        const auto found = physicalIndex.emplace(key, physical.size());
        if (found.second) {
            physical.push_back({});
        }
        physical[found.first->second].threads.push_back(place);
    }

    // Physical cores in groups of one node and package, the groups in the
    // order of their lowest core; the n-th core of each group in turn.
    std::map<std::pair<int, int>, int> groupIndex;
    std::vector<int> groupOf(physical.size());
    std::vector<int> rankInGroup(physical.size());
    std::vector<int> groupSizes;
    for (size_t i = 0; i < physical.size(); ++i) {
        const CorePlace& first = physical[i].threads.front();
        const auto found = groupIndex.emplace(std::make_pair(first.node, first.package), groupSizes.size());
        if (found.second) {
            groupSizes.push_back(0);
        }
        groupOf[i] = found.first->second;
        rankInGroup[i] = groupSizes[groupOf[i]]++;
    }

    struct Ranked {
        size_t thread;
        int rank;
        int group;
        CorePlace place;
    };
    std::vector<Ranked> ranked;
    for (size_t i = 0; i < physical.size(); ++i) {
        for (size_t thread = 0; thread < physical[i].threads.size(); ++thread) {
            ranked.push_back({thread, rankInGroup[i], groupOf[i], physical[i].threads[thread]});
        }
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        return std::tie(a.thread, a.rank, a.group) < std::tie(b.thread, b.rank, b.group);
    });
    std::vector<CorePlace> order;
    for (const Ranked& entry : ranked) {
        order.push_back(entry.place);
    }
    return order;
}

CorePlace placeOf(const Topology& topology, int core)
{
    for (const CorePlace& place : topology.cores) {
        if (place.core == core) {
            return place;
        }
    }
    CorePlace unknown;
    unknown.core = core;
    return unknown;
}

bool parseCoreWords(const std::vector<std::string>& words, std::vector<int>& cores, std::string& error)
{
    cores.clear();
    for (const std::string& word : words) {
        int first = 0;
        int last = 0;
        numberRange(word, first, last);
        if (first < 0 || last < first) {
            error = "core \"" + word + "\": cores are numbers from 0, ranges read FROM..TO";
            return false;
        }
        for (int core = first; core <= last; ++core) {
            if (std::find(cores.begin(), cores.end(), core) != cores.end()) {
                error = "core " + std::to_string(core) + " is named twice in --cores: every copy needs a core of its own";
                return false;
            }
            cores.push_back(core);
        }
    }
    return true;
}

bool parseLoadWords(const std::vector<std::string>& words, std::vector<int>& counts, std::string& error)
{
    std::set<int> chosen;
    for (const std::string& word : words) {
        int first = -1;
        int last = -1;
        numberRange(word, first, last);
        if (first < 0 || last < first) {
            error = "load \"" + word + "\": counts of loaders from 0 such as 0,1,2,4, or ranges such as 0..4";
            return false;
        }
        for (int count = first; count <= last; ++count) {
            chosen.insert(count);
        }
    }
    counts.assign(chosen.begin(), chosen.end());
    return true;
}

bool parseCopyWords(const std::vector<std::string>& words, int usableCores, std::vector<int>& counts,
                    std::string& error)
{
    std::set<int> chosen;
    for (const std::string& word : words) {
        if (word == "all" || word == "ALL") {
            chosen.insert(std::max(1, usableCores));
            continue;
        }
        int first = 0;
        int last = 0;
        numberRange(word, first, last);
        if (first < 1 || last < first) {
            error = "copies \"" + word + "\": counts from 1 such as 1,2,4, ranges such as 1..8, or all";
            return false;
        }
        for (int count = first; count <= last; ++count) {
            chosen.insert(count);
        }
    }
    counts.assign(chosen.begin(), chosen.end());
    if (counts.empty()) {
        error = "--copies names no count";
        return false;
    }
    return true;
}

} // namespace host_tool
