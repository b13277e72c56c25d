#pragma once

#include "platform/platform.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>

// The fake platform: a scripted message queue, clock, key state, processor
// and allocator, for unit tests of the module's logic.
namespace fake {

struct Processor {
    bool sse = true;
    // The exception code each trial instruction raises (0: it runs);
    // platform::illegalInstructionCode where the system has not enabled the set.
    uint32_t sseTrialFault = 0;
    bool sse2 = true;
    uint32_t sse2TrialFault = 0;
    bool amd3dnow = false;
    bool identification = true;         // false: a 386 or 486
    uint32_t maxExtendedLeaf = 0x80000008u;
    std::string brand48 = "Fake Processor";     // the 48 bytes of the brand leaves, zero-padded
    uint32_t signature = 0x000006F6u;
};

struct State {
    // Message queue: what peekMessage finds, in order.
    std::deque<platform::QueueMessage> queue;
    // Called before each look at the queue, to post messages while a run goes on.
    std::function<void()> beforePeek;
    int dispatched = 0;
    int waits = 0;
    bool windowFails = false;
    int windowsCreated = 0;

    // Clock: each reading returns the next scripted count, or advances by counterStep.
    std::deque<int64_t> readings;
    int64_t counter = 0;
    int64_t counterStep = 0;
    int64_t frequency = 1000;
    int counterReads = 0;

    // Priority: raised and restored.
    int raises = 0;
    int restores = 0;
    bool raised = false;

    // Escape key: each sample takes the next scripted state, else the last one.
    std::deque<int16_t> escapeStates;
    int16_t escapeState = 0;
    int escapeSamples = 0;

    Processor processor;
    int identifyCalls = 0;
    int trialCalls = 0;

    platform::OsVersion os = {10, 0, 19045};
    platform::MemoryKb memory = {4194303, 2097151};

    // Allocator: the n-th allocation (1-based) fails when failAllocation is n.
    int failAllocation = 0;
    int allocations = 0;
    int releases = 0;
    std::set<void*> live;
};

extern State state;

// A fresh fake platform and fresh module state.
void reset();

} // namespace fake
