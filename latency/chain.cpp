#include "latency/chain.h"

#include "common/contract_sizes.h"

namespace {

constexpr uint64_t chainSeed = 0x7461726E655F6C61ull;

// splitmix64: the same numbers on every build, 32- or 64-bit.
uint64_t nextRandom(uint64_t& state)
{
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// A number below bound (bound < 2^32), from the random word's high half.
uint32_t randomBelow(uint64_t& state, uint32_t bound)
{
    return static_cast<uint32_t>(((nextRandom(state) >> 32) * bound) >> 32);
}

void numberFromStart(ChainLine* lines, uint32_t count)
{
    ChainLine* line = lines;
    for (uint32_t ordinal = 0; ordinal < count; ++ordinal) {
        line->ordinal = ordinal;
        line = line->next;
    }
}

} // namespace

const char* chainSizeRefusal(uint64_t bytes)
{
    if (bytes < static_cast<uint64_t>(contract::smallestSizeKb) * 1024) {
        return "the size is below the smallest RAM size";
    }
    if (bytes > static_cast<uint64_t>(contract::largestRamSizeKb) * 1024) {
        return "the size is above the largest RAM size";
    }
    if (bytes % contract::cacheLineBytes != 0) {
        return "the size is not a whole number of cache lines";
    }
    return nullptr;
}

void buildRandomChain(ChainLine* lines, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        lines[i].next = &lines[i];
    }
    // Sattolo: swapping each successor with one of a lower line only gives a
    // single cycle through all of them.
    uint64_t state = chainSeed;
    for (uint32_t i = count - 1; i > 0; --i) {
        const uint32_t j = randomBelow(state, i);
        ChainLine* const held = lines[i].next;
        lines[i].next = lines[j].next;
        lines[j].next = held;
    }
    numberFromStart(lines, count);
}

void buildSequentialChain(ChainLine* lines, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        lines[i].next = &lines[(i + 1) % count];
    }
    numberFromStart(lines, count);
}

void closeChainEarly(ChainLine* lines, uint32_t count)
{
    ChainLine* line = lines;
    while (line->ordinal != count / 2) {
        line = line->next;
    }
    line->next = lines;
}
