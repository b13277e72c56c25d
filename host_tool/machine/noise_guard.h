#pragma once
// The conditions that make a sweep's figures unreliable: those seen before
// it starts (load, frequency governor, boost, hypervisor, swap in use) and
// another process busy while it runs. They are warnings; --require-quiet
// makes those seen before the start a refusal.
#include "host_tool/machine/fingerprint.h"
#include "host_tool/machine/system_facts.h"

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace host_tool {

struct NoiseWarning {
    std::string condition; // "load", "governor", "boost", "hypervisor", "swap", "busy-process", "latency-vm", "steal"
    std::string detail;    // one line for a person
};

// A process busier than this share of one core while the sweep runs is
// noise; so is a load average above this share of the logical cores.
constexpr double busyShareOfACore = 0.1;

std::vector<NoiseWarning> preSweepWarnings(const Fingerprint& fingerprint);

// A latency measured under a hypervisor holds its nested page tables' walks
// and the time it gives other guests: said before a sweep with a LAT case.
std::optional<NoiseWarning> latencyOnVmWarning(const Fingerprint& fingerprint, bool latencyCases);

// Steal time above this share of the processors' time (per cent) during a
// sweep warns, whatever it ran.
constexpr double stealWarnPercent = 1.0;
std::optional<NoiseWarning> stealWarning(const Fingerprint& fingerprint);

// The conditions seen before a sweep, as --accept-noise names them.
extern const std::vector<std::string> preSweepConditions;

// The warnings whose condition is not among those accepted: what
// --require-quiet refuses when --accept-noise has named the rest (a virtual
// machine is always under a hypervisor, a laptop may always boost).
std::vector<NoiseWarning> unaccepted(const std::vector<NoiseWarning>& warnings,
                                     const std::vector<std::string>& accepted);

// The processor time of the system's processes between samples taken
// through a sweep, leaving out this process and its descendants (the
// modules).
class BusyProcessWatch {
public:
    explicit BusyProcessWatch(long selfPid);

    // The processes as listed at a moment, in seconds since the first sample.
    void sample(const std::vector<ProcessCpu>& processes, double atSeconds);

    // One warning per process that used more than a tenth of a core
    // between the first sample and the last.
    std::vector<NoiseWarning> warnings() const;

private:
    struct Seen {
        std::string name;
        double firstCpuSeconds = 0;
        double lastCpuSeconds = 0;
        bool ours = false;
    };
    using Identity = std::pair<long, unsigned long long>; // pid, start

    long selfPid_;
    bool sampled_ = false;
    double lastSeconds_ = 0;
    std::map<Identity, Seen> seen_;
};

} // namespace host_tool
