#include "platform/x86_processor.h"

#include <cpuid.h>

#if defined(_WIN32) && !defined(_WIN64)
#define TRIAL_SYMBOL(name) "_" #name
#else
#define TRIAL_SYMBOL(name) #name
#endif

#define TRIAL_FUNCTION(name, instruction)                                                  \
    ".globl " TRIAL_SYMBOL(name) "\n" TRIAL_SYMBOL(name) ":\n\t" instruction "\n"          \
    ".globl " TRIAL_SYMBOL(name##End) "\n" TRIAL_SYMBOL(name##End) ":\n\tret\n"

// Written as plain assembly so that the 32-bit build needs no SSE code
// generation to contain them.
asm(".text\n"
    TRIAL_FUNCTION(trialXorps, "xorps %xmm0, %xmm0")
    TRIAL_FUNCTION(trialXorpd, "xorpd %xmm0, %xmm0")
    TRIAL_FUNCTION(trialUndefined, "ud2"));

namespace x86 {

bool identificationAvailable()
{
    // On i386 this toggles the EFLAGS ID bit first; 0 means no identification
    // instruction, a 386 or 486.
    return __get_cpuid_max(0, nullptr) != 0;
}

platform::Registers identify(uint32_t leaf)
{
    platform::Registers r;
    __cpuid(leaf, r.eax, r.ebx, r.ecx, r.edx);
    return r;
}

void useDoublePrecisionArithmetic()
{
#if defined(__i386__)
    uint16_t control = 0;
    asm volatile("fnstcw %0" : "=m"(control));
    control = static_cast<uint16_t>((control & ~0x0300u) | 0x0200u); // precision control: 53 bits
    asm volatile("fldcw %0" : : "m"(control));
#endif
}

} // namespace x86
