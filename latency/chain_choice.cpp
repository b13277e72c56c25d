#include "latency/chain_choice.h"

#include <cstdlib>
#include <cstring>

void buildChainOfRun(ChainLine* lines, uint32_t count)
{
    const char* chosen = std::getenv("TARNE_LATENCY_CHAIN");
    if (chosen != nullptr && std::strcmp(chosen, "sequential") == 0) {
        buildSequentialChain(lines, count);
        return;
    }
    buildRandomChain(lines, count);
    if (chosen != nullptr && std::strcmp(chosen, "short") == 0) {
        closeChainEarly(lines, count);
    }
}
