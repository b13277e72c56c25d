#include "fingerprint.h"

#include "sha256.h"

#include <cstdio>

using json = nlohmann::ordered_json;

namespace host_tool {

namespace {

template <typename T>
json orNull(const std::optional<T>& value)
{
    return value ? json(*value) : json(nullptr);
}

json onOff(const std::optional<bool>& value)
{
    return value ? json(*value ? "on" : "off") : json(nullptr);
}

json loadJson(const std::optional<LoadAverage>& load)
{
    if (!load) {
        return nullptr;
    }
    return json::array({load->oneMinute, load->fiveMinutes, load->fifteenMinutes});
}

std::string hex8(uint32_t value)
{
    char text[9];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(value));
    return text;
}

} // namespace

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
    if (facts.hasSignature) {
        fingerprint.signature = facts.signature;
    }
    fingerprint.hypervisor = facts.hypervisor;
    if (!facts.hypervisorVendor.empty()) {
        fingerprint.hypervisorVendor = facts.hypervisorVendor;
    }
    if (!fingerprint.nominalMhz && facts.nominalMhz > 0) {
        fingerprint.nominalMhz = facts.nominalMhz;
    }
}

void addModuleIdentity(Fingerprint& fingerprint, const std::string& modulePath)
{
    fingerprint.modulePath = modulePath;
    std::string hex;
    if (sha256OfFile(modulePath, hex)) {
        fingerprint.moduleSha256 = hex;
    }
}

json fingerprintJson(const Fingerprint& f)
{
    json caches = json::array();
    for (const CacheLevel& cache : f.caches) {
        caches.push_back({{"level", cache.level}, {"type", cache.type}, {"kb", cache.kb}});
    }
    json signature = nullptr;
    if (f.signature) {
        signature = {{"family", f.signature->family},
                     {"model", f.signature->model},
                     {"stepping", f.signature->stepping},
                     {"raw", hex8(f.signature->raw)}};
    }
    return {
        {"processor", {{"name", orNull(f.processorName)},
                       {"vendor", orNull(f.vendor)},
                       {"signature", signature},
                       {"microcode", orNull(f.microcode)}}},
        {"cores", {{"logical", orNull(f.logicalCores)},
                   {"physical", orNull(f.physicalCores)},
                   {"smt", onOff(f.smt)},
                   {"packages", orNull(f.packages)},
                   {"numaNodes", orNull(f.numaNodes)}}},
        {"caches", {{"source", orNull(f.cacheSource)}, {"levels", caches}}},
        {"memory", {{"totalKb", orNull(f.memoryTotalKb)},
                    {"availableKb", orNull(f.memoryAvailableKb)},
                    {"swapTotalKb", orNull(f.swapTotalKb)},
                    {"swapFreeKb", orNull(f.swapFreeKb)}}},
        {"os", {{"name", orNull(f.osName)}, {"system", orNull(f.system)}, {"kernel", orNull(f.kernel)}}},
        {"hypervisor", {{"present", orNull(f.hypervisor)}, {"vendor", orNull(f.hypervisorVendor)}}},
        {"power", {{"governor", orNull(f.governor)},
                   {"boost", onOff(f.boost)},
                   {"currentMhz", orNull(f.currentMhz)},
                   {"nominalMhz", orNull(f.nominalMhz)},
                   {"scheme", orNull(f.powerScheme)}}},
        {"transparentHugePages", orNull(f.transparentHugePages)},
        {"loadAverage", {{"start", loadJson(f.loadAtStart)}, {"end", loadJson(f.loadAtEnd)}}},
        {"module", {{"path", orNull(f.modulePath)}, {"sha256", orNull(f.moduleSha256)}}},
    };
}

} // namespace host_tool
