#include "host_tool/analysis/machine_facts.h"

#include <cmath>

namespace host_tool {

std::optional<std::string> machineFact(const ResultsFile& file, const std::string& name)
{
    if (name == "pinning") {
        return file.pinnedCore >= 0 ? "core " + std::to_string(file.pinnedCore) : std::string("none");
    }
    if (!file.fingerprint) {
        return std::nullopt;
    }
    const Fingerprint& f = *file.fingerprint;
    if (name == "memory") {
        // In whole GiB: the kernel's own share moves the total by megabytes
        // from one boot or kernel to the next on the same machine.
        if (!f.memoryTotalKb) {
            return std::nullopt;
        }
        return std::to_string(std::llround(static_cast<double>(*f.memoryTotalKb) / (1024.0 * 1024.0))) + " GiB";
    }
    if (name == "cores") {
        return f.logicalCores ? std::optional<std::string>(std::to_string(*f.logicalCores)) : std::nullopt;
    }
    if (name == "boost") {
        return f.boost ? std::optional<std::string>(*f.boost ? "on" : "off") : std::nullopt;
    }
    const std::pair<const char*, const std::optional<std::string>*> texts[] = {
        {"processor", &f.processorName}, {"microcode", &f.microcode}, {"os", &f.osName},
        {"kernel", &f.kernel},           {"governor", &f.governor},
        {"hypervisor", &f.hypervisorVendor}, {"module", &f.moduleSha256},
    };
    for (const auto& [factName, value] : texts) {
        if (name == factName) {
            return *value;
        }
    }
    return std::nullopt;
}

std::vector<FactDifference> differingFacts(const ResultsFile& older, const ResultsFile& newer,
                                           const std::vector<std::string>& names)
{
    std::vector<FactDifference> differences;
    for (const std::string& name : names) {
        FactDifference difference{name, machineFact(older, name), machineFact(newer, name)};
        if (difference.older != difference.newer) {
            differences.push_back(difference);
        }
    }
    return differences;
}

} // namespace host_tool
