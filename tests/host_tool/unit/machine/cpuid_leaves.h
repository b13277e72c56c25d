#pragma once
// Identification leaves written by hand, read through the same function the
// processor's own instruction is.
#include "host_tool/machine/cpuid_facts.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <utility>

using CpuidLeaves = std::map<std::pair<uint32_t, uint32_t>, host_tool::CpuidRegisters>;

// Four characters as the register holds them.
inline uint32_t registerOf(const std::string& text, size_t at)
{
    char bytes[4] = {};
    std::memcpy(bytes, text.c_str() + at, std::min<size_t>(4, text.size() > at ? text.size() - at : 0));
    uint32_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// Leaf 0: the highest basic leaf and the vendor (EBX, EDX, ECX).
inline host_tool::CpuidRegisters vendorLeaf(uint32_t highest, const std::string& vendor)
{
    return {highest, registerOf(vendor, 0), registerOf(vendor, 8), registerOf(vendor, 4)};
}

// Leaves 0x80000002..4: the brand string, padded with zero bytes.
inline void addBrand(CpuidLeaves& leaves, const std::string& brand)
{
    for (uint32_t i = 0; i < 3; ++i) {
        const size_t at = 16 * i;
        leaves[{0x80000002 + i, 0}] = {registerOf(brand, at), registerOf(brand, at + 4), registerOf(brand, at + 8),
                                       registerOf(brand, at + 12)};
    }
}

// A cache of leaf 4 or 0x8000001D: type 1 data, 2 instruction, 3 unified.
inline host_tool::CpuidRegisters cacheLeaf(uint32_t level, uint32_t type, uint32_t ways, uint32_t lineBytes,
                                           uint32_t sets)
{
    return {level << 5 | type, (ways - 1) << 22 | (lineBytes - 1), sets - 1, 0};
}

inline host_tool::CpuidReader readerOf(const CpuidLeaves& leaves)
{
    return [leaves](uint32_t leaf, uint32_t subleaf) {
        const auto found = leaves.find({leaf, subleaf});
        return found != leaves.end() ? found->second : host_tool::CpuidRegisters{};
    };
}
