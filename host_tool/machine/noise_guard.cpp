#include "host_tool/machine/noise_guard.h"

#include <cstdio>
#include <algorithm>
#include <set>

namespace host_tool {

namespace {

// This process and every process below it in the list.
std::set<long> ourProcesses(const std::vector<ProcessCpu>& processes, long selfPid)
{
    std::set<long> ours{selfPid};
    for (bool grew = true; grew;) {
        grew = false;
        for (const ProcessCpu& process : processes) {
            if (ours.count(process.parentPid) != 0 && ours.insert(process.pid).second) {
                grew = true;
            }
        }
    }
    return ours;
}

} // namespace

const std::vector<std::string> preSweepConditions = {"load", "swap", "governor", "boost", "hypervisor"};

std::optional<NoiseWarning> latencyOnVmWarning(const Fingerprint& f, bool latencyCases)
{
    if (!latencyCases || !f.hypervisor || !*f.hypervisor) {
        return std::nullopt;
    }
    return NoiseWarning{"latency-vm", "latency on a virtual machine includes the hypervisor's nested page tables and "
                                      "steal time: the LAT figures are the guest's, not the bare machine's"};
}

std::optional<NoiseWarning> stealWarning(const Fingerprint& f)
{
    if (!f.stealPercent || *f.stealPercent <= stealWarnPercent) {
        return std::nullopt;
    }
    char detail[160];
    std::snprintf(detail, sizeof detail,
                  "steal time %.1f %% of the processors' time during the sweep, above %.0f %%: the hypervisor "
                  "gave it to other guests",
                  *f.stealPercent, stealWarnPercent);
    return NoiseWarning{"steal", detail};
}

std::vector<NoiseWarning> unaccepted(const std::vector<NoiseWarning>& warnings, const std::vector<std::string>& accepted)
{
    std::vector<NoiseWarning> left;
    for (const NoiseWarning& warning : warnings) {
        if (std::find(accepted.begin(), accepted.end(), warning.condition) == accepted.end()) {
            left.push_back(warning);
        }
    }
    return left;
}

std::vector<NoiseWarning> preSweepWarnings(const Fingerprint& f)
{
    std::vector<NoiseWarning> warnings;
    if (f.loadAtStart && f.logicalCores
        && f.loadAtStart->oneMinute > busyShareOfACore * *f.logicalCores) {
        warnings.push_back({"load", "load average " + fixed(f.loadAtStart->oneMinute, 2) + " over the last minute"
                                        + ", above a tenth of the " + std::to_string(*f.logicalCores)
                                        + " logical cores"});
    }
    if (f.governor && *f.governor != "performance") {
        warnings.push_back({"governor", "frequency governor " + *f.governor + ", not performance"});
    }
    if (f.boost && *f.boost) {
        warnings.push_back({"boost", "boost (turbo) is on: the clock follows temperature and load"});
    }
    if (f.hypervisor && *f.hypervisor) {
        warnings.push_back({"hypervisor", "running under a hypervisor ("
                                              + f.hypervisorVendor.value_or("vendor not shown")
                                              + "): other guests share the machine"});
    }
    if (f.swapTotalKb && f.swapFreeKb && *f.swapTotalKb > *f.swapFreeKb) {
        warnings.push_back({"swap", "swap in use: " + std::to_string(*f.swapTotalKb - *f.swapFreeKb) + " KB"});
    }
    return warnings;
}

BusyProcessWatch::BusyProcessWatch(long selfPid) : selfPid_(selfPid) {}

void BusyProcessWatch::sample(const std::vector<ProcessCpu>& processes, double atSeconds)
{
    const std::set<long> ours = ourProcesses(processes, selfPid_);
    for (const ProcessCpu& process : processes) {
        const auto [entry, isNew] = seen_.try_emplace({process.pid, process.startTicks});
        Seen& seen = entry->second;
        if (isNew) {
            seen.name = process.name;
            // Born after the first sample: all of its time fell in the sweep.
            seen.firstCpuSeconds = sampled_ ? 0 : process.cpuSeconds;
        }
        seen.lastCpuSeconds = process.cpuSeconds;
        seen.ours = seen.ours || ours.count(process.pid) != 0;
    }
    sampled_ = true;
    lastSeconds_ = atSeconds;
}

std::vector<NoiseWarning> BusyProcessWatch::warnings() const
{
    std::vector<NoiseWarning> warnings;
    if (lastSeconds_ <= 0) {
        return warnings;
    }
    for (const auto& [identity, seen] : seen_) {
        const double share = (seen.lastCpuSeconds - seen.firstCpuSeconds) / lastSeconds_;
        if (!seen.ours && share > busyShareOfACore) {
            warnings.push_back({"busy-process", "process " + std::to_string(identity.first) + " (" + seen.name
                                                    + ") used " + fixed(share, 2)
                                                    + " of a core while the sweep ran"});
        }
    }
    return warnings;
}

} // namespace host_tool
