// The real platform backend of this build.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(Platform, AnUndefinedInstructionIsCaughtAndExecutionGoesOn)
{
    EXPECT_EQ(platform::tryInstruction(platform::TrialInstruction::Undefined), platform::illegalInstructionCode);
    // The guard is gone afterwards and a second trial is caught the same way.
    EXPECT_EQ(platform::tryInstruction(platform::TrialInstruction::Undefined), 0xC000001Du);
}

TEST(Platform, TrialsOfEnabledInstructionsRaiseNothing)
{
    ASSERT_TRUE(platform::identificationAvailable());
    const uint32_t features = platform::identify(1).edx;
    if (features & (1u << 25)) {
        EXPECT_EQ(platform::tryInstruction(platform::TrialInstruction::Xorps), 0u);
    }
    if (features & (1u << 26)) {
        EXPECT_EQ(platform::tryInstruction(platform::TrialInstruction::Xorpd), 0u);
    }
}

TEST(Platform, TheCounterAdvancesAtItsFrequency)
{
    const int64_t frequency = platform::counterFrequency();
    ASSERT_GT(frequency, 0);
    const int64_t first = platform::readCounter();
    int64_t later = first;
    while (later == first) {
        later = platform::readCounter();
    }
    EXPECT_GT(later, first);
}

TEST(Platform, AllocationsAreSixteenByteAligned)
{
    for (size_t bytes : {size_t(16), size_t(4096), size_t(8192), size_t(1) << 20}) {
        void* block = platform::alignedAllocate(bytes);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
        platform::alignedRelease(block);
    }
}

TEST(Platform, PriorityIsRestoredToWhatItWas)
{
    const platform::Priority before = platform::currentPriority();
    platform::raisePriority();
    platform::restorePriority(before);
    const platform::Priority after = platform::currentPriority();
    EXPECT_EQ(after.processClass, before.processClass);
    EXPECT_EQ(after.threadPriority, before.threadPriority);
}

} // namespace
