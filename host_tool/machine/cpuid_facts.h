#pragma once
// The processor's identification instruction behind a function, so that the
// facts read from it can be tested with leaves written by hand.
#include "host_tool/machine/system_facts.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace host_tool {

struct CpuidRegisters {
    uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
};

// One leaf (and subleaf) of the identification instruction. All zero where
// the processor has no such instruction.
using CpuidReader = std::function<CpuidRegisters(uint32_t leaf, uint32_t subleaf)>;

// The identification instruction of the processor this runs on.
CpuidRegisters processorCpuid(uint32_t leaf, uint32_t subleaf);

struct CpuSignature {
    uint32_t raw = 0; // EAX of leaf 1
    int family = 0;   // with the extended family and model folded in, as the vendors define them
    int model = 0;
    int stepping = 0;
};

// What the identification leaves say; each empty, none or false where the
// processor does not say it.
struct CpuidFacts {
    std::string vendor; // "GenuineIntel", "AuthenticAMD", ...
    std::string brand;  // leaves 0x80000002..4, trimmed
    std::optional<CpuSignature> signature;
    bool hypervisor = false;      // leaf 1 ECX bit 31
    std::string hypervisorVendor; // leaf 0x40000000, where the bit is set
    int nominalMhz = 0;           // leaf 0x16 EAX
};

CpuidFacts cpuidFacts(const CpuidReader& cpuid);

// The caches by leaf 4 (Intel), 0x8000001D or else 0x80000005 and
// 0x80000006 (AMD); empty for other vendors.
std::vector<CacheLevel> cpuidCacheLevels(const CpuidReader& cpuid);

} // namespace host_tool
