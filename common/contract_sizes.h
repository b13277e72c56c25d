#pragma once
// The working-set sizes, in KB, that the module runs: powers of two from
// smallestSizeKb up to each sized test's largest. The module rounds a K value
// up to the next of them (values too large give the largest); a host plans
// its sizes from the same tables.
#include <cstdint>

namespace contract {

constexpr int32_t smallestSizeKb = 4;
constexpr int32_t largestCacheSizeKb = 4096;  // 4 MB
constexpr int32_t largestRamSizeKb = 1048576; // 1 GB

// Without a K option.
constexpr int32_t defaultCacheSizeKb = 4;
constexpr int32_t defaultRamSizeKb = 4096;

// Entry i of either table; the tables differ only in their length.
constexpr int32_t tableSizeKb(int32_t i)
{
    return smallestSizeKb << i;
}

// The length of a table whose last entry is largestKb.
constexpr int32_t entriesUpTo(int32_t largestKb)
{
    int32_t count = 1;
    while (tableSizeKb(count - 1) < largestKb) {
        ++count;
    }
    return count;
}

constexpr int32_t cacheSizeCount = entriesUpTo(largestCacheSizeKb); // 11
constexpr int32_t ramSizeCount = entriesUpTo(largestRamSizeKb);     // 19

// Whether sizeKb is one of a table's first count entries.
constexpr bool inTable(int32_t sizeKb, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        if (tableSizeKb(i) == sizeKb) {
            return true;
        }
    }
    return false;
}

static_assert(tableSizeKb(cacheSizeCount - 1) == largestCacheSizeKb, "the largest CACHE size is a table entry");
static_assert(tableSizeKb(ramSizeCount - 1) == largestRamSizeKb, "the largest RAM size is a table entry");
static_assert(inTable(defaultCacheSizeKb, cacheSizeCount), "the default CACHE size is a table entry");
static_assert(inTable(defaultRamSizeKb, ramSizeCount), "the default RAM size is a table entry");

} // namespace contract
