#include "host_tool/machine/fingerprint.h"

#include "host_tool/base/sha256.h"


namespace host_tool {

void addCpuidFacts(Fingerprint& fingerprint, const CpuidReader& cpuid)
{
    const CpuidFacts facts = cpuidFacts(cpuid);
    if (facts.vendor.empty()) {
        return; // no identification instruction: nothing it could say
    }
    fingerprint.vendor = facts.vendor;
    if (!fingerprint.processorName && !facts.brand.empty()) {
        fingerprint.processorName = facts.brand;
    }
    fingerprint.signature = facts.signature;
    fingerprint.hypervisor = facts.hypervisor;
    if (!facts.hypervisorVendor.empty()) {
        fingerprint.hypervisorVendor = facts.hypervisorVendor;
    }
    if (!fingerprint.nominalMhz && facts.nominalMhz > 0) {
        fingerprint.nominalMhz = facts.nominalMhz;
    }
}

std::optional<double> stealPercentBetween(const CpuTicks& start, const CpuTicks& end)
{
    if (end.total <= start.total || end.steal < start.steal) {
        return std::nullopt;
    }
    return 100.0 * static_cast<double>(end.steal - start.steal) / static_cast<double>(end.total - start.total);
}

void addModuleIdentity(Fingerprint& fingerprint, const std::string& modulePath)
{
    fingerprint.modulePath = modulePath;
    std::string hex;
    if (sha256OfFile(modulePath, hex)) {
        fingerprint.moduleSha256 = hex;
    }
}

} // namespace host_tool
