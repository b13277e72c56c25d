#pragma once
// What the system says about the machine and the programs on it, beyond
// what the module's report holds.
#include "host_tool/machine/core_order.h"

#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace host_tool {

struct CacheLevel {
    int level = 0;    // 1, 2, 3
    std::string type; // "Data", "Instruction" or "Unified"
    long long kb = 0;
};

// The caches of the given core (or of the first one for -1), as Linux sysfs
// or GetLogicalProcessorInformation report them, or, on a Linux system
// without cache folders in sysfs, the identification instruction; empty
// when unknown.
std::vector<CacheLevel> cacheLevels(int core);

std::string hostName();

// The calendar time of a moment, in UTC.
std::tm utcCalendar(std::time_t moment);

// Whether the stream writes to a terminal.
bool isTerminal(std::FILE* stream);

// The cores this process may run on, as this system shows them (Linux
// sysfs, the process's affinity and its control group's cpuset; Windows
// GetLogicalProcessorInformationEx).
Topology machineTopology();

// The memory this process may use in KB, where a limit is set: its control
// group's (Linux), its job object's (Windows).
std::optional<long long> memoryLimitKb();

// A process and the processor time it has used so far: its own, not that of
// the children it has waited for, which may have run long before.
struct ProcessCpu {
    long pid = 0;
    long parentPid = 0;
    std::string name;
    unsigned long long startTicks = 0; // tells a process from a later one of the same number
    double cpuSeconds = 0;
};

// Every process of the system; empty where the system does not list them
// (Windows).
std::vector<ProcessCpu> processCpuTimes();

unsigned long thisProcessId();

// The full path of an executable program found in the directories of PATH
// (".exe" appended on Windows), or empty.
std::string findProgramInPath(const std::string& name);

} // namespace host_tool
