// The real platform backend of this build.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>

#ifndef _WIN32
#include "platform/posix_signals.h"

#include <csignal>
#include <cstdlib>
#endif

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

// A counter reading between two readings of the standard library's steady
// clock, which the counter is checked against.
struct BracketedCount {
    std::chrono::steady_clock::time_point before;
    int64_t count;
    std::chrono::steady_clock::time_point after;
};

BracketedCount readBracketed()
{
    BracketedCount reading;
    reading.before = std::chrono::steady_clock::now();
    reading.count = platform::readCounter();
    reading.after = std::chrono::steady_clock::now();
    return reading;
}

double secondsBetween(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

TEST(Platform, TheCounterAdvancesAtItsFrequency)
{
    const int64_t frequency = platform::counterFrequency();
    ASSERT_GT(frequency, 0);
    const BracketedCount first = readBracketed();
    // The wait is on the steady clock, never on the counter: a stuck counter
    // fails below instead of hanging the test.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const BracketedCount second = readBracketed();
    EXPECT_GT(second.count, first.count);

    // However the test is preempted, the counted time lies between the
    // shortest and the longest interval the two readings can span; the slack
    // covers the two clocks' resolutions and rates.
    const double counted = static_cast<double>(second.count - first.count) / static_cast<double>(frequency);
    const double shortest = secondsBetween(first.after, second.before);
    const double longest = secondsBetween(first.before, second.after);
    EXPECT_GE(counted, shortest * 0.99 - 0.001) << "a counter slower than its frequency says";
    EXPECT_LE(counted, longest * 1.01 + 0.001) << "a counter faster than its frequency says";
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

#ifndef _WIN32
// A stop signal stays pending until the module looks for messages between
// steps, and no handler runs in the middle of a step's arithmetic: under
// qemu-i386 one would reset the x87 control word. The checks run in a child
// process, whose exit code has a bit for each that failed.
int stopSignalHeldUntilPeek()
{
    platform::useDoublePrecisionArithmetic();
    posix_signals::installStopHandlers();
    raise(SIGTERM);
    int failed = 0;
    sigset_t pending;
    sigpending(&pending);
    if (sigismember(&pending, SIGTERM) != 1) {
        failed |= 1; // a handler took it at once
    }
#if defined(__i386__)
    uint16_t control = 0;
    asm volatile("fnstcw %0" : "=m"(control));
    if ((control & 0x0300u) != 0x0200u) {
        failed |= 2; // the precision is no longer 53 bits
    }
#endif
    platform::QueueMessage message;
    if (!platform::peekMessage(message) || !message.isQuit || message.exitCode != 128 + SIGTERM) {
        failed |= 4;
    }
    sigpending(&pending);
    if (sigismember(&pending, SIGTERM) != 0) {
        failed |= 8; // still pending after the look
    }
    return failed;
}

TEST(PlatformDeathTest, AStopSignalWaitsForTheMessageLoop)
{
    EXPECT_EXIT(std::_Exit(stopSignalHeldUntilPeek()), testing::ExitedWithCode(0), "");
}
#endif

} // namespace
