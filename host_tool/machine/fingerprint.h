#pragma once
// The machine a sweep ran on, as far as the system shows it: what a reader
// of a result file needs to tell two machines, or two states of one, apart.
// Every fact the system does not show stays empty and is written as null.
#include "host_tool/machine/cpuid_facts.h"
#include "host_tool/machine/system_facts.h"

#include <optional>
#include <string>
#include <vector>

namespace host_tool {

struct LoadAverage {
    double oneMinute = 0;
    double fiveMinutes = 0;
    double fifteenMinutes = 0;
};

struct Fingerprint {
    std::optional<std::string> processorName;
    std::optional<std::string> vendor;
    std::optional<CpuSignature> signature;
    std::optional<std::string> microcode;

    std::optional<int> logicalCores;
    std::optional<int> physicalCores;
    std::optional<bool> smt;
    std::optional<int> packages;
    std::optional<int> numaNodes;

    std::optional<std::string> cacheSource; // "sysfs", "cpuid" or "windows"
    std::vector<CacheLevel> caches;         // of the first core

    std::optional<long long> memoryTotalKb;
    std::optional<long long> memoryAvailableKb;
    std::optional<long long> swapTotalKb;
    std::optional<long long> swapFreeKb;

    std::optional<std::string> osName;   // PRETTY_NAME of os-release
    std::optional<std::string> system;   // "Linux", "Windows"
    std::optional<std::string> kernel;   // the kernel's release, the Windows build

    std::optional<bool> hypervisor;
    std::optional<std::string> hypervisorVendor;
    // The share of the processors' time the hypervisor gave other guests
    // during the sweep, in per cent; none, with why, where the system does
    // not count it.
    std::optional<double> stealPercent;
    std::optional<std::string> stealAbsent;

    std::optional<std::string> governor;
    std::optional<bool> boost;
    std::optional<double> currentMhz;
    std::optional<double> nominalMhz;
    std::optional<std::string> powerScheme;

    std::optional<std::string> transparentHugePages;

    std::optional<LoadAverage> loadAtStart;
    std::optional<LoadAverage> loadAtEnd;

    std::optional<std::string> modulePath;
    std::optional<std::string> moduleSha256;
};

// This machine's fingerprint at the start of a sweep: everything but the
// module's identity and the load at the sweep's end.
Fingerprint machineFingerprint();

// The system's load average now, where it keeps one (not Windows).
std::optional<LoadAverage> currentLoadAverage();

// The processors' time so far, all of it and the part stolen by the
// hypervisor, in the system's ticks.
struct CpuTicks {
    unsigned long long total = 0;
    unsigned long long steal = 0;
};

// Now, where the system counts steal time (Linux /proc/stat); none, with
// why, where it does not.
std::optional<CpuTicks> currentCpuTicks(std::string& why);

// The steal time between two readings as a per cent of the time that
// passed; none when no time passed.
std::optional<double> stealPercentBetween(const CpuTicks& start, const CpuTicks& end);

// The facts of the processor's identification instruction, for the fields
// the system files leave empty.
void addCpuidFacts(Fingerprint& fingerprint, const CpuidReader& cpuid);

// The module file and its SHA-256.
void addModuleIdentity(Fingerprint& fingerprint, const std::string& modulePath);

} // namespace host_tool
