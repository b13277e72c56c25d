// Windows: small pages always. Large pages need the lock-memory privilege,
// which a benchmark should not ask a person to grant.
#include "latency/chain_buffer.h"

#include <windows.h>

bool allocateChainBuffer(size_t bytes, ChainBuffer& buffer)
{
    void* block = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (block == nullptr) {
        return false;
    }
    buffer.lines = static_cast<ChainLine*>(block);
    buffer.bytes = bytes;
    return true;
}

void releaseChainBuffer(ChainBuffer& buffer)
{
    if (buffer.lines != nullptr) {
        VirtualFree(buffer.lines, 0, MEM_RELEASE);
        buffer.lines = nullptr;
    }
}

uint64_t chainBufferHugeKb(const ChainBuffer&)
{
    return 0;
}
