#pragma once
// What the system says about the machine and the programs on it, beyond
// what the module's report holds.
#include <string>
#include <vector>

namespace host_tool {

struct CacheLevel {
    int level = 0;    // 1, 2, 3
    std::string type; // "Data", "Instruction" or "Unified"
    long long kb = 0;
};

// The caches of the given core (or of the first one for -1), as Linux sysfs
// or GetLogicalProcessorInformation report them; empty when unknown.
std::vector<CacheLevel> cacheLevels(int core);

std::string hostName();

unsigned long thisProcessId();

// The full path of an executable program found in the directories of PATH
// (".exe" appended on Windows), or empty.
std::string findProgramInPath(const std::string& name);

} // namespace host_tool
