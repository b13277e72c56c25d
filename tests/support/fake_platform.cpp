#include "tests/support/fake_platform.h"

#include "common/bench_state.h"
#include "common/interval_timer.h"
#include "common/run_state.h"
#include "common/shared_buffers.h"
#include "driver/report.h"
#include "platform/x86_processor.h"
#include "shell/probe.h"
#include "shell/run_config.h"
#include "shell/start_module.h"

#include <cstdlib>
#include <cstring>
#if defined(_WIN32)
#include <malloc.h>
#endif

namespace fake {

State state;

namespace {

uint32_t brandWord(uint32_t index)
{
    char bytes[48] = {};
    std::memcpy(bytes, state.processor.brand48.data(),
                state.processor.brand48.size() < 48 ? state.processor.brand48.size() : 48);
    uint32_t word = 0;
    for (int i = 3; i >= 0; --i) {
        word = (word << 8) | static_cast<unsigned char>(bytes[4 * index + i]);
    }
    return word;
}

} // namespace

void reset()
{
    for (void* block : state.live) {
#if defined(_WIN32)
        _aligned_free(block);
#else
        std::free(block);
#endif
    }
    state = State{};
    if (report != nullptr) {
        std::fclose(report);
        report = nullptr;
    }
    benchState = BenchState{};
    runConfig = RunConfig{};
    cpuProbe = CpuProbe{};
    shellState = ShellState{};
    intervalTimer = IntervalTimer{};
    operandTables = OperandTables{};
    referenceResults = ReferenceResults{};
    startRefusal = nullptr;
}

} // namespace fake

namespace platform {

using fake::state;

bool createHiddenWindow(void*)
{
    if (state.windowFails) {
        return false;
    }
    ++state.windowsCreated;
    return true;
}

bool peekMessage(QueueMessage& message)
{
    if (state.beforePeek) {
        state.beforePeek();
    }
    if (state.queue.empty()) {
        return false;
    }
    message = state.queue.front();
    return true;
}

bool retrieveAndDispatchMessage(int32_t& quitCode)
{
    const QueueMessage message = state.queue.front();
    state.queue.pop_front();
    if (message.isQuit) {
        quitCode = message.exitCode;
        return false;
    }
    ++state.dispatched;
    return true;
}

void waitMessage()
{
    ++state.waits;
}

int64_t readCounter()
{
    ++state.counterReads;
    if (!state.readings.empty()) {
        state.counter = state.readings.front();
        state.readings.pop_front();
        return state.counter;
    }
    state.counter += state.counterStep;
    return state.counter;
}

int64_t counterFrequency()
{
    return state.frequency;
}

Priority currentPriority()
{
    return Priority{};
}

void raisePriority()
{
    ++state.raises;
    state.raised = true;
}

void restorePriority(const Priority&)
{
    ++state.restores;
    state.raised = false;
}

int16_t escapeKeyState()
{
    ++state.escapeSamples;
    if (!state.escapeStates.empty()) {
        state.escapeState = state.escapeStates.front();
        state.escapeStates.pop_front();
    }
    return state.escapeState;
}

bool identificationAvailable()
{
    return state.processor.identification;
}

Registers identify(uint32_t leaf)
{
    ++state.identifyCalls;
    const fake::Processor& p = state.processor;
    Registers r;
    if (leaf == 1) {
        r.eax = p.signature;
        r.edx = (p.sse ? 0x2000000u : 0) | (p.sse2 ? 0x4000000u : 0);
    } else if (leaf == 0x80000000u) {
        r.eax = p.maxExtendedLeaf;
    } else if (leaf == 0x80000001u) {
        r.edx = p.amd3dnow ? 0x80000000u : 0;
    } else if (leaf >= 0x80000002u && leaf <= 0x80000004u) {
        const uint32_t first = (leaf - 0x80000002u) * 4;
        r.eax = fake::brandWord(first);
        r.ebx = fake::brandWord(first + 1);
        r.ecx = fake::brandWord(first + 2);
        r.edx = fake::brandWord(first + 3);
    }
    return r;
}

uint32_t tryInstruction(TrialInstruction instruction)
{
    ++state.trialCalls;
    if (instruction == TrialInstruction::Xorps) {
        return state.processor.sseTrialFault;
    }
    if (instruction == TrialInstruction::Xorpd) {
        return state.processor.sse2TrialFault;
    }
    return illegalInstructionCode;
}

OsVersion osVersion()
{
    return state.os;
}

MemoryKb physicalMemoryKb()
{
    return state.memory;
}

void* alignedAllocate(size_t bytes)
{
    ++state.allocations;
    if (state.allocations == state.failAllocation) {
        return nullptr;
    }
#if defined(_WIN32)
    void* block = _aligned_malloc(bytes == 0 ? 16 : bytes, 16);
#else
    void* block = nullptr;
    if (posix_memalign(&block, 16, bytes == 0 ? 16 : bytes) != 0) {
        block = nullptr;
    }
#endif
    if (block == nullptr) {
        return nullptr;
    }
    state.live.insert(block);
    return block;
}

void alignedRelease(void* block)
{
    if (block == nullptr) {
        return;
    }
    ++state.releases;
    state.live.erase(block);
#if defined(_WIN32)
    _aligned_free(block);
#else
    std::free(block);
#endif
}

void useDoublePrecisionArithmetic()
{
    x86::useDoublePrecisionArithmetic();
}

} // namespace platform
