#pragma once
// What a Linux system shows of itself in /proc, /sys and /etc, read under a
// root folder: "/" for this machine, a fixture tree in the tests. A file
// that is missing or unreadable leaves its fact empty.
#include "host_tool/machine/core_order.h"
#include "host_tool/machine/cpuid_facts.h"
#include "host_tool/machine/fingerprint.h"
#include "host_tool/machine/system_facts.h"

#include <optional>
#include <string>
#include <vector>

namespace host_tool {

struct CacheReport {
    std::string source; // "sysfs", "cpuid", or empty when neither says
    std::vector<CacheLevel> levels;
};

// The caches of a core (the first for -1) from sysfs; where the system has
// no cache folders, as some virtual machines do, from the identification
// instruction.
CacheReport cachesFromFiles(const std::string& root, int core, const CpuidReader& cpuid);

// Everything but the module's identity and the load at the sweep's end.
Fingerprint fingerprintFromFiles(const std::string& root, const CpuidReader& cpuid);

// The online logical cores with their package, core number and NUMA node.
Topology topologyFromFiles(const std::string& root);

std::optional<LoadAverage> loadAverageFromFiles(const std::string& root);

// The first line of /proc/stat: user, nice, system, idle, iowait, irq,
// softirq and steal added up (guest time is in user already), and steal;
// none without the eight columns.
std::optional<CpuTicks> cpuTicksFromFiles(const std::string& root);

// The memory limit of this process's control group in KB: the lowest set on
// its path from the hierarchy's root (v2 memory.max, v1
// memory.limit_in_bytes); none where no limit is set.
std::optional<long long> cgroupMemoryLimitKb(const std::string& root);

// The cores this process's control group lets it run on (v2
// cpuset.cpus.effective, v1 cpuset.effective_cpus); none where it does not
// say.
std::optional<std::vector<int>> cgroupCpus(const std::string& root);

// Every process of /proc/<pid>/stat; ticksPerSecond converts its times.
std::vector<ProcessCpu> processesFromFiles(const std::string& root, double ticksPerSecond);

} // namespace host_tool
