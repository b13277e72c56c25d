// Linux: the buffer is mapped alone and aligned to the huge page size, so
// that every 2 MB of it may be one huge page and its mapping in smaps is its
// own.
#include "latency/chain_buffer.h"

#include <sys/mman.h>

#include <cinttypes>
#include <cstdio>

namespace {

constexpr size_t hugePageBytes = size_t{2} << 20;

} // namespace

bool allocateChainBuffer(size_t bytes, ChainBuffer& buffer)
{
    const size_t mapped = bytes + hugePageBytes;
    void* region = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (region == MAP_FAILED) {
        return false;
    }
    const uintptr_t first = reinterpret_cast<uintptr_t>(region);
    const uintptr_t aligned = (first + hugePageBytes - 1) & ~(uintptr_t{hugePageBytes} - 1);
    const size_t head = aligned - first;
    if (head != 0) {
        munmap(region, head);
    }
    munmap(reinterpret_cast<void*>(aligned + bytes), mapped - head - bytes);
    // Refused where the kernel has no transparent huge pages: the buffer then
    // stays in small pages, and smaps says so.
    madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
    buffer.lines = reinterpret_cast<ChainLine*>(aligned);
    buffer.bytes = bytes;
    return true;
}

void releaseChainBuffer(ChainBuffer& buffer)
{
    if (buffer.lines != nullptr) {
        munmap(buffer.lines, buffer.bytes);
        buffer.lines = nullptr;
    }
}

uint64_t chainBufferHugeKb(const ChainBuffer& buffer)
{
    FILE* smaps = std::fopen("/proc/self/smaps", "r");
    if (smaps == nullptr) {
        return 0;
    }
    const uintmax_t first = reinterpret_cast<uintptr_t>(buffer.lines);
    const uintmax_t end = first + buffer.bytes;
    bool inside = false; // whether the mapping being read lies within the buffer
    uint64_t hugeKb = 0;
    char line[512];
    while (std::fgets(line, sizeof line, smaps) != nullptr) {
        uintmax_t from = 0, to = 0;
        unsigned long long kb = 0;
        if (std::sscanf(line, "%" SCNxMAX "-%" SCNxMAX " ", &from, &to) == 2) {
            inside = from >= first && to <= end;
        } else if (inside && std::sscanf(line, "AnonHugePages: %llu kB", &kb) == 1) {
            hugeKb += kb;
        }
    }
    std::fclose(smaps);
    return hugeKb;
}
