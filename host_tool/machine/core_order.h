#pragma once
// Which cores the copies of a module run on: the machine's logical cores
// with their package, physical core and NUMA node, and the order in which
// copies take them.
#include <string>
#include <vector>

namespace host_tool {

// One logical core (the number the system pins to) and where it sits; -1
// where the system does not say.
struct CorePlace {
    int core = -1;
    int package = -1;
    int physicalCore = -1; // the core's number within its package
    int node = -1;
};

// The logical cores this process may run on.
struct Topology {
    std::vector<CorePlace> cores;
};

// The order in which copies take the cores: one logical core of every
// physical core first, taken in turn from each package and NUMA node, so
// that k copies spread over as many packages and nodes as there are; the
// SMT siblings of cores already taken only after that, in the same turn.
std::vector<CorePlace> defaultCoreOrder(const Topology& topology);

// The place of the core numbered core, or only its number when the topology
// does not hold it.
CorePlace placeOf(const Topology& topology, int core);

// The words of --cores ("0,2", "4..7") in the order given; false with a
// message for a word that is no core number or range, or a core named twice.
bool parseCoreWords(const std::vector<std::string>& words, std::vector<int>& cores, std::string& error);

// The words of --copies ("1,2,4", "1..8", "all": every usable core), sorted
// and without repeats; false with a message for a word that is none of
// these or a count below 1.
bool parseCopyWords(const std::vector<std::string>& words, int usableCores, std::vector<int>& counts,
                    std::string& error);

// The words of --load ("0,1,2", "0..4"): counts of loaders from 0, sorted
// and without repeats; false with a message for a word that is none.
bool parseLoadWords(const std::vector<std::string>& words, std::vector<int>& counts, std::string& error);

} // namespace host_tool
