#pragma once
// Which chain a run builds. Always the random one, but where the environment
// variable TARNE_LATENCY_CHAIN asks, for the tests, for one of the chains a
// product must never run: "sequential" (the curve's tests: what the random
// chain's latency would look like to the prefetchers) or "short" (the random
// chain closed early, which the count check must catch). No command-line word
// reaches it.
#include "latency/chain.h"

#include <cstdint>

void buildChainOfRun(ChainLine* lines, uint32_t count);
