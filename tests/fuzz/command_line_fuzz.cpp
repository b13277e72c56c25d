// Start-up's reading of the command line, on the fake platform: any raw line
// on any processor either is refused with nothing left allocated, or gives a
// run configuration that the driver and the kernels can rely on.
//
// Input: one byte choosing the processor and a failing allocation, then the
// raw command line.
#include "common/bench_mode.h"
#include "common/bench_state.h"
#include "common/run_state.h"
#include "shell/module_main.h"
#include "shell/probe.h"
#include "shell/run_config.h"
#include "shell/start_module.h"
#include "tests/support/fake_platform.h"
#include "tests/fuzz/fuzz_require.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Bits 0-4: SSE, SSE enabled, SSE2, SSE2 enabled, 3DNow!; bits 5-7: the
// allocation that fails (0: none).
void chooseProcessor(uint8_t choice)
{
    fake::Processor& p = fake::state.processor;
    p.sse = (choice & 1) != 0;
    p.sseTrialFault = (choice & 2) != 0 ? 0 : platform::illegalInstructionCode;
    p.sse2 = (choice & 4) != 0;
    p.sse2TrialFault = (choice & 8) != 0 ? 0 : platform::illegalInstructionCode;
    p.amd3dnow = (choice & 16) != 0;
    fake::state.failAllocation = choice >> 5;
}

// Whether the processor can run the instruction set that the mode names.
bool setRunnable(int32_t modeNumber)
{
    switch (modeNumber % 3) {
    case 0:
        return cpuProbe.hasSse && cpuProbe.sseUsable;
    case 1:
        return cpuProbe.hasSse2 && cpuProbe.sse2Usable;
    default:
        return cpuProbe.has3dnow != 0;
    }
}

// Whether blockCount is the block count of an entry of the mode's size table
// (4 KB << i), in the run's precision.
bool blockCountInTable(int32_t modeNumber, double blockCount, bool doublePrecision)
{
    if (modeNumber < firstCacheMode) {
        return blockCount == 1.0;
    }
    const int32_t entries = modeNumber < firstRamMode ? contract::cacheSizeCount : contract::ramSizeCount;
    for (int32_t i = 0; i < entries; ++i) {
        const double blocks = static_cast<double>((4 << i) / 4) * (doublePrecision ? 0.5 : 1.0);
        if (blockCount == blocks) {
            return true;
        }
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    fake::reset();
    chooseProcessor(data[0]);
    std::vector<char> line(data + 1, data + size);
    line.push_back('\0');

    const int started = startModule(nullptr, line.data(), 0);

    // Step 1 upper-cases the line in place, whatever becomes of it.
    if (std::strlen(line.data()) < 1024) {
        for (const char* c = line.data(); *c != '\0'; ++c) {
            FUZZ_REQUIRE(!(*c >= 'a' && *c <= 'z'));
        }
    }
    if (started == 0) {
        FUZZ_REQUIRE(startRefusal != nullptr);
        FUZZ_REQUIRE(shellState.tablesAllocated == 0);
        FUZZ_REQUIRE(fake::state.live.empty());
        return 0;
    }
    FUZZ_REQUIRE(started == 1);
    FUZZ_REQUIRE(startRefusal == nullptr);
    FUZZ_REQUIRE(shellState.runState == Prepare);
    FUZZ_REQUIRE(shellState.tablesAllocated == 1);
    FUZZ_REQUIRE(runConfig.modeNumber >= 0 && runConfig.modeNumber <= 8);
    FUZZ_REQUIRE(runConfig.doublePrecision == (runConfig.modeNumber % 3 == 1 ? 1 : 0));
    FUZZ_REQUIRE(setRunnable(runConfig.modeNumber));
    FUZZ_REQUIRE(blockCountInTable(runConfig.modeNumber, benchState.blockCount, runConfig.doublePrecision != 0));
    FUZZ_REQUIRE(runConfig.durationLimit >= 0);
    const void* end = std::memchr(runConfig.reportPath, '\0', 256);
    FUZZ_REQUIRE(end != nullptr);
    FUZZ_REQUIRE(end != runConfig.reportPath); // a path of at least one character

    shutdownModule();
    FUZZ_REQUIRE(shellState.tablesAllocated == 0);
    FUZZ_REQUIRE(fake::state.live.empty());
    return 0;
}
