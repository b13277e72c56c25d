#include "latency/cycle_counter.h"

#include "platform/platform.h"

#include <x86intrin.h>

namespace {

constexpr uint32_t powerLeaf = 0x80000007u;
constexpr uint32_t invariantTscBit = 1u << 8; // EDX

} // namespace

bool tscInvariant()
{
    if (!platform::identificationAvailable() || platform::identify(0x80000000u).eax < powerLeaf) {
        return false;
    }
    return (platform::identify(powerLeaf).edx & invariantTscBit) != 0;
}

uint64_t readTsc()
{
    return __rdtsc();
}
