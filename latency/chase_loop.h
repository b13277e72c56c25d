#pragma once
// The timed loop: a dependent load chain, each load's address the value the
// one before it loaded, so the processor can start no load before the last
// has arrived and the loop's time is the loads' latency.
#include "latency/chain.h"

#include <cstdint>

// The loads of one iteration of chaseLoop: the loop's unrolling is this
// number, through .rept, and the load count is reckoned from it.
constexpr int32_t chaseLoadsPerIteration = 16;

// Follows the chain from p for iterations (at least 1) times
// chaseLoadsPerIteration lines; returns the line reached.
extern "C" ChainLine* chaseLoop(ChainLine* p, int32_t iterations);
