#pragma once
// The chain: one cycle through every cache line of the buffer, each line
// holding the address of the next. A random cycle defeats the prefetchers; each
// line also holds its ordinal, its place in the cycle counted from the start,
// so that after any number of loads the line reached says whether the loads
// went where the count says.
#include "common/contract_latency.h"

#include <cstddef>
#include <cstdint>

struct ChainLine {
    ChainLine* next;
    uint32_t ordinal;
    char unused[contract::cacheLineBytes - sizeof(ChainLine*) - sizeof(uint32_t)];
};
static_assert(sizeof(ChainLine) == contract::cacheLineBytes, "one chain line fills one cache line");

// Why a buffer of `bytes` cannot hold a chain (outside the module's RAM
// sizes, or not a whole number of cache lines), or nullptr.
const char* chainSizeRefusal(uint64_t bytes);

// The random cycle: Sattolo's algorithm from a fixed seed, so every run and
// every build walks the same chain; then the ordinals from lines[0].
void buildRandomChain(ChainLine* lines, uint32_t count);
// The same lines in address order: a chain the prefetchers can follow.
void buildSequentialChain(ChainLine* lines, uint32_t count);
// Points the line of ordinal count / 2 back at the start, leaving every
// ordinal as it was: a chain that closes early, which the count check must see.
void closeChainEarly(ChainLine* lines, uint32_t count);
