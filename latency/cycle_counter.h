#pragma once
// The time-stamp counter, for cycles per load. Its ticks are cycles of one
// fixed frequency only where the processor says the counter is invariant
// (CPUID 0x80000007 EDX bit 8); elsewhere they are no measure of anything.
#include <cstdint>

bool tscInvariant();
uint64_t readTsc();
