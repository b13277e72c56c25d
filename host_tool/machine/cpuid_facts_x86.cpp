#include "host_tool/machine/cpuid_facts.h"

#include <cpuid.h>

namespace host_tool {

CpuidRegisters processorCpuid(uint32_t leaf, uint32_t subleaf)
{
    CpuidRegisters r;
    // On i386 this toggles the EFLAGS ID bit first: 0 on a processor without
    // the instruction.
    if (__get_cpuid_max(0, nullptr) == 0) {
        return r;
    }
    __cpuid_count(leaf, subleaf, r.eax, r.ebx, r.ecx, r.edx);
    return r;
}

} // namespace host_tool
