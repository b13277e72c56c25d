#pragma once

#include "kernels/kernels.h"
#include "tests/support/kernel_fixture.h"

// The three RAM kernels and what tells them apart, for tests run on each.
struct RamCase {
    Set set;
    KernelFunction kernel;
    int32_t windowLength; // E: elements in the eight-vector window
    int32_t lastOffset;   // the last window's first element
    int32_t lanes;        // elements per vector
    int32_t storeCountFactor;
};

inline const RamCase ramCases[] = {
    {Set::Sse, kernelRamSse, 32, 992, 4, 32},
    {Set::Sse2, kernelRamSse2, 16, 1008, 2, 64},
    {Set::Amd3dnow, kernelRam3dnow, 16, 1008, 2, 64},
};

inline std::string ramCaseName(const ::testing::TestParamInfo<RamCase>& info)
{
    return setName(info.param.set);
}

class RamKernel : public KernelCaseFixture<RamCase> {
protected:
    // A buffer of the given size in KB, as a RAM run of that size has it.
    void prepareBuffer(int32_t kilobytes)
    {
        double blockCount = kilobytes / 4;
        if (doubles()) {
            blockCount *= 0.5;
        }
        ASSERT_NO_FATAL_FAILURE(allocateWorkingBuffer(GetParam().set, blockCount));
        benchState.repeatCount = 1;
    }
    // A fresh fake platform, report and buffer, for one case of a table.
    void restart(int32_t kilobytes)
    {
        fake::reset();
        ASSERT_NO_FATAL_FAILURE(KernelFixture::SetUp());
        ASSERT_NO_FATAL_FAILURE(prepareBuffer(kilobytes));
    }
    int32_t elementCount() const { return static_cast<int32_t>(benchState.blockCount * 1024); }
    int32_t bytesPerElement() const { return doubles() ? 8 : 4; }
    // W: window copies that fill the buffer; R = W / 2 read iterations per pass.
    int32_t copies() const { return elementCount() / GetParam().windowLength; }
    // Whether the first `count` elements hold copies of the window that begins at offset.
    bool holdsCopiesOf(int32_t offset, int32_t count) const
    {
        const int32_t e = GetParam().windowLength;
        for (int32_t i = 0; i < count; ++i) {
            if (element(i) != operand(offset + i % e)) {
                return false;
            }
        }
        return true;
    }
    bool holdsCopiesOf(int32_t offset) const { return holdsCopiesOf(offset, elementCount()); }
    // Lane l of the scratch that the checks sum into.
    double scratchLane(int32_t lane) const { return out(lane); }
    // Copy pair i holds i + 1 in every element of its first copy and -(i + 1)
    // in its second, so one read iteration over pair i adds 2 (i + 1) to every
    // accumulator lane, a pass over R pairs R (R + 1), and the fold of the
    // eight accumulators 8 R (R + 1) per pass. Small integers: exact sums.
    void fillCountingPattern()
    {
        const int32_t e = GetParam().windowLength;
        for (int32_t copy = 0; copy < copies(); ++copy) {
            const double pair = copy / 2 + 1;
            for (int32_t k = 0; k < e; ++k) {
                setElement(copy * e + k, copy % 2 == 0 ? pair : -pair);
            }
        }
    }
    // Read passes over the whole buffer that the scratch's lane shows.
    double passesInLane(int32_t lane) const
    {
        const double r = copies() / 2;
        return scratchLane(lane) / (8.0 * r * (r + 1.0));
    }
    double bufferMegabytes() const { return elementCount() * bytesPerElement() / 1e6; }
};
