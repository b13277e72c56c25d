#pragma once

#include "common/bench_state.h"
#include "common/shared_buffers.h"
#include "driver/operand_tables.h"
#include "driver/report.h"
#include "platform/platform.h"
#include "platform/x86_processor.h"
#include "shell/run_config.h"
#include "tests/support/fake_platform.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

enum class Set { Sse, Sse2, Amd3dnow };

inline const char* setName(Set set)
{
    return set == Set::Sse ? "SSE" : set == Set::Sse2 ? "SSE2" : "3DNow";
}

// Whether this processor runs the set; 3DNow! runs only under an emulated
// Athlon, where TARNE_REQUIRE_3DNOW makes its absence a failure.
inline bool processorRuns(Set set)
{
    const uint32_t features = x86::identify(1).edx;
    switch (set) {
    case Set::Sse:
        return (features & (1u << 25)) != 0;
    case Set::Sse2:
        return (features & (1u << 26)) != 0;
    case Set::Amd3dnow:
        return x86::identify(0x80000000u).eax >= 0x80000001u && (x86::identify(0x80000001u).edx & 0x80000000u);
    }
    return false;
}

#define REQUIRE_SET(set)                                                                         \
    do {                                                                                         \
        if (!processorRuns(set)) {                                                               \
            if ((set) == Set::Amd3dnow && std::getenv("TARNE_REQUIRE_3DNOW") != nullptr) {       \
                FAIL() << "this processor was expected to have 3DNow!";                          \
            }                                                                                    \
            GTEST_SKIP() << setName(set) << " is not available on this processor";               \
        }                                                                                        \
    } while (0)

// Operand tables, a working buffer and a report file that a second reader
// sees only as far as it was flushed.
class KernelFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        fake::reset();
        ASSERT_EQ(allocateOperandTables(), 1);
        fillOperandTables();
        report = std::fopen("KERNEL.TXT", "wt");
        ASSERT_NE(report, nullptr);
    }
    void TearDown() override { fake::reset(); }

    // Allocates the working buffer of blockCount blocks in the set's precision.
    void allocateWorkingBuffer(Set set, double blockCount)
    {
        benchState.blockCount = blockCount;
        runConfig.doublePrecision = set == Set::Sse2 ? 1 : 0;
        const size_t bytes = static_cast<size_t>(blockCount * (set == Set::Sse2 ? 8192.0 : 4096.0));
        void* buffer = platform::alignedAllocate(bytes);
        ASSERT_NE(buffer, nullptr);
        std::memset(buffer, 0, bytes);
        if (set == Set::Sse2) {
            benchState.workDoubles = static_cast<double*>(buffer);
        } else {
            benchState.workSingles = static_cast<float*>(buffer);
        }
    }

    // The report lines that have reached the file.
    std::vector<std::string> flushedLines() const { return scratch.lines("KERNEL.TXT"); }

    std::vector<std::string> allLines() const
    {
        std::fflush(report);
        return flushedLines();
    }

    ScratchWorkingDirectory scratch;
};

// A kernel fixture parameterised by a case with the kernel's set and
// function; the result and reference buffers of the case's precision are
// read and written as doubles. A case whose set this processor lacks is
// skipped before anything is set up.
template <typename Case>
class KernelCaseFixture : public KernelFixture, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() final
    {
        REQUIRE_SET(this->GetParam().set);
        ASSERT_NO_FATAL_FAILURE(KernelFixture::SetUp());
        ASSERT_NO_FATAL_FAILURE(prepareCase());
    }
    // What a fixture adds to every case once the common set-up stands.
    virtual void prepareCase() {}

    bool doubles() const { return this->GetParam().set == Set::Sse2; }
    double out(int32_t i) const
    {
        return doubles() ? referenceResults.outDoubles[i] : referenceResults.outSingles[i];
    }
    double ref(int32_t i) const
    {
        return doubles() ? referenceResults.refDoubles[i] : referenceResults.refSingles[i];
    }
    void setOut(int32_t i, double value)
    {
        if (doubles()) {
            referenceResults.outDoubles[i] = value;
        } else {
            referenceResults.outSingles[i] = static_cast<float>(value);
        }
    }
    void setRef(int32_t i, double value)
    {
        if (doubles()) {
            referenceResults.refDoubles[i] = value;
        } else {
            referenceResults.refSingles[i] = static_cast<float>(value);
        }
    }
    double element(int32_t i) const
    {
        return doubles() ? benchState.workDoubles[i] : benchState.workSingles[i];
    }
    void setElement(int32_t i, double value)
    {
        if (doubles()) {
            benchState.workDoubles[i] = value;
        } else {
            benchState.workSingles[i] = static_cast<float>(value);
        }
    }
    double operand(int32_t i) const
    {
        return doubles() ? operandTables.operandDoubles[i] : operandTables.operandSingles[i];
    }
    void setOperand(int32_t i, double value)
    {
        if (doubles()) {
            operandTables.operandDoubles[i] = value;
        } else {
            operandTables.operandSingles[i] = static_cast<float>(value);
        }
    }
    // A capturing call, then its results copied to the reference.
    void captureReference()
    {
        benchState.capturing = 1;
        this->GetParam().kernel();
        for (int32_t i = 0; i < operandCount; ++i) {
            setRef(i, out(i));
        }
        benchState.capturing = 0;
    }
};
