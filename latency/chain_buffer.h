#pragma once
// The chain's buffer: a mapping of its own, so that the system can back it
// with huge pages where it gives them (Linux: madvise(MADV_HUGEPAGE) before
// the first touch) and say how much of it it did.
#include "latency/chain.h"

#include <cstddef>
#include <cstdint>

struct ChainBuffer {
    ChainLine* lines = nullptr;
    size_t bytes = 0;
};

// Page-aligned, huge pages asked for where the system has them; false when
// the memory is not available.
bool allocateChainBuffer(size_t bytes, ChainBuffer& buffer);
void releaseChainBuffer(ChainBuffer& buffer);

// KB of the buffer in huge pages as the system counts them now (Linux:
// AnonHugePages of its mapping in /proc/self/smaps); 0 where it gives none.
uint64_t chainBufferHugeKb(const ChainBuffer& buffer);
