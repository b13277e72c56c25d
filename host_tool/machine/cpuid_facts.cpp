#include "host_tool/machine/cpuid_facts.h"

#include "host_tool/base/text.h"

#include <cstring>

namespace host_tool {

namespace {

constexpr uint32_t hypervisorBit = 1u << 31;    // leaf 1 ECX
constexpr uint32_t topologyExtensions = 1u << 22; // leaf 0x80000001 ECX: leaf 0x8000001D is there

std::string registerText(std::initializer_list<uint32_t> words)
{
    std::string text;
    for (uint32_t word : words) {
        char bytes[4];
        std::memcpy(bytes, &word, sizeof bytes);
        text.append(bytes, sizeof bytes);
    }
    return text.substr(0, text.find('\0'));
}

CpuSignature signatureOf(uint32_t eax)
{
    CpuSignature signature;
    signature.raw = eax;
    signature.stepping = static_cast<int>(eax & 0xF);
    const int model = static_cast<int>((eax >> 4) & 0xF);
    const int family = static_cast<int>((eax >> 8) & 0xF);
    const int extendedModel = static_cast<int>((eax >> 16) & 0xF);
    const int extendedFamily = static_cast<int>((eax >> 20) & 0xFF);
    signature.family = family == 0xF ? family + extendedFamily : family;
    signature.model = family == 0x6 || family == 0xF ? (extendedModel << 4) + model : model;
    return signature;
}

// Leaf 4 and leaf 0x8000001D share one layout: one subleaf per cache until
// a subleaf of type 0.
std::vector<CacheLevel> deterministicCacheLevels(const CpuidReader& cpuid, uint32_t leaf)
{
    static const char* const typeNames[] = {"", "Data", "Instruction", "Unified"};
    std::vector<CacheLevel> levels;
    for (uint32_t subleaf = 0; subleaf < 16; ++subleaf) {
        const CpuidRegisters r = cpuid(leaf, subleaf);
        const uint32_t type = r.eax & 0x1F;
        if (type == 0 || type > 3) {
            break;
        }
        const long long ways = ((r.ebx >> 22) & 0x3FF) + 1;
        const long long partitions = ((r.ebx >> 12) & 0x3FF) + 1;
        const long long lineBytes = (r.ebx & 0xFFF) + 1;
        const long long sets = static_cast<long long>(r.ecx) + 1;
        levels.push_back({static_cast<int>((r.eax >> 5) & 0x7), typeNames[type],
                          ways * partitions * lineBytes * sets / 1024});
    }
    return levels;
}

// The older AMD leaves: L1 in 0x80000005, L2 and L3 in 0x80000006.
std::vector<CacheLevel> amdLegacyCacheLevels(const CpuidReader& cpuid, uint32_t maxExtended)
{
    std::vector<CacheLevel> levels;
    auto add = [&](int level, const char* type, long long kb) {
        if (kb > 0) {
            levels.push_back({level, type, kb});
        }
    };
    if (maxExtended >= 0x80000005) {
        const CpuidRegisters l1 = cpuid(0x80000005, 0);
        add(1, "Data", l1.ecx >> 24);
        add(1, "Instruction", l1.edx >> 24);
    }
    if (maxExtended >= 0x80000006) {
        const CpuidRegisters l2l3 = cpuid(0x80000006, 0);
        add(2, "Unified", l2l3.ecx >> 16);
        add(3, "Unified", static_cast<long long>(l2l3.edx >> 18) * 512);
    }
    return levels;
}

} // namespace

CpuidFacts cpuidFacts(const CpuidReader& cpuid)
{
    CpuidFacts facts;
    const CpuidRegisters leaf0 = cpuid(0, 0);
    if (leaf0.eax == 0) {
        return facts;
    }
    facts.vendor = registerText({leaf0.ebx, leaf0.edx, leaf0.ecx});
    const CpuidRegisters leaf1 = cpuid(1, 0);
    facts.signature = signatureOf(leaf1.eax);
    facts.hypervisor = (leaf1.ecx & hypervisorBit) != 0;
    if (facts.hypervisor) {
        const CpuidRegisters hypervisor = cpuid(0x40000000, 0);
        facts.hypervisorVendor = trimmed(registerText({hypervisor.ebx, hypervisor.ecx, hypervisor.edx}));
    }
    if (leaf0.eax >= 0x16) {
        facts.nominalMhz = static_cast<int>(cpuid(0x16, 0).eax & 0xFFFF);
    }
    if (cpuid(0x80000000, 0).eax >= 0x80000004) {
        std::string brand;
        for (uint32_t leaf = 0x80000002; leaf <= 0x80000004; ++leaf) {
            const CpuidRegisters r = cpuid(leaf, 0);
            brand += registerText({r.eax, r.ebx, r.ecx, r.edx});
            if (brand.size() % 16 != 0) {
                break; // ended inside this leaf
            }
        }
        facts.brand = trimmed(brand);
    }
    return facts;
}

std::vector<CacheLevel> cpuidCacheLevels(const CpuidReader& cpuid)
{
    const CpuidRegisters leaf0 = cpuid(0, 0);
    const std::string vendor = registerText({leaf0.ebx, leaf0.edx, leaf0.ecx});
    if (vendor == "GenuineIntel") {
        return leaf0.eax >= 4 ? deterministicCacheLevels(cpuid, 4) : std::vector<CacheLevel>();
    }
    if (vendor == "AuthenticAMD" || vendor == "HygonGenuine") {
        const uint32_t maxExtended = cpuid(0x80000000, 0).eax;
        if (maxExtended >= 0x8000001D && (cpuid(0x80000001, 0).ecx & topologyExtensions) != 0) {
            return deterministicCacheLevels(cpuid, 0x8000001D);
        }
        return amdLegacyCacheLevels(cpuid, maxExtended);
    }
    return std::vector<CacheLevel>();
}

} // namespace host_tool
