// The processor and system probe on a fake identification source.
#include "shell/probe.h"
#include "tests/fake_platform.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class Probe : public ::testing::Test {
protected:
    void SetUp() override { fake::reset(); }
    void TearDown() override { fake::reset(); }
};

std::string summary()
{
    return cpuProbe.systemSummary;
}

TEST_F(Probe, SummaryHasItsExactFormat)
{
    fake::state.processor.brand48 = "Fake Processor";
    fake::state.processor.signature = 0x6F6;
    fake::state.os = {10, 0, 19045};
    fake::state.memory = {4194303, 123456};
    probeSystem();
    EXPECT_EQ(summary(), "CPU : Fake Processor (0x000006F6)\nOS : 10.0.19045\nMEMORY : 4194303 (free 123456)\n\n");
}

TEST_F(Probe, LeadingBlanksAreRemovedAndTrailingBlanksKept)
{
    fake::state.processor.brand48 = std::string(10, ' ') + "Padded CPU  ";
    probeSystem();
    EXPECT_STREQ(cpuProbe.brandString, "Padded CPU  ");
}

TEST_F(Probe, FortyEightBlanksGiveAnEmptyName)
{
    fake::state.processor.brand48 = std::string(48, ' ');
    probeSystem();
    EXPECT_STREQ(cpuProbe.brandString, "");
}

TEST_F(Probe, AFullFortyEightCharacterNameIsKeptWhole)
{
    const std::string name(48, 'N');
    fake::state.processor.brand48 = name;
    probeSystem();
    EXPECT_EQ(std::string(cpuProbe.brandString), name);
}

TEST_F(Probe, NothingAfterAnEmbeddedZeroIsCopied)
{
    fake::state.processor.brand48 = std::string("Left\0Right", 10);
    probeSystem();
    EXPECT_STREQ(cpuProbe.brandString, "Left");
}

TEST_F(Probe, AShortExtendedRangeGivesUndefined)
{
    fake::state.processor.maxExtendedLeaf = 0x80000003u;
    probeSystem();
    EXPECT_STREQ(cpuProbe.brandString, "Undefined");
}

TEST_F(Probe, NoExtendedRangeMeansNo3dnow)
{
    fake::state.processor.amd3dnow = true;
    fake::state.processor.maxExtendedLeaf = 1; // as a Pentium II answers
    probeSystem();
    EXPECT_EQ(cpuProbe.has3dnow, 0);
    EXPECT_EQ(cpuProbe.extFeatureBits, 0u);
    EXPECT_STREQ(cpuProbe.brandString, "Undefined");
}

TEST_F(Probe, TheFeatureBitsSetTheFlags)
{
    fake::state.processor.amd3dnow = true;
    probeSystem();
    EXPECT_EQ(cpuProbe.hasSse, 1);
    EXPECT_EQ(cpuProbe.sseUsable, 1);
    EXPECT_EQ(cpuProbe.hasSse2, 1);
    EXPECT_EQ(cpuProbe.sse2Usable, 1);
    EXPECT_EQ(cpuProbe.has3dnow, 1);
    EXPECT_EQ(cpuProbe.featureBits, 0x6000000u);
    EXPECT_EQ(cpuProbe.extFeatureBits, 0x80000000u);
}

TEST_F(Probe, SseReportedButNotEnabledIsNotUsable)
{
    fake::state.processor.sseEnabled = false;
    probeSystem();
    EXPECT_EQ(cpuProbe.hasSse, 1);
    EXPECT_EQ(cpuProbe.sseUsable, 0);
    EXPECT_EQ(cpuProbe.hasSse2, 1);
    EXPECT_EQ(cpuProbe.sse2Usable, 1);
}

TEST_F(Probe, NoTrialWithoutTheFeatureBit)
{
    fake::state.processor.sse = false;
    fake::state.processor.sse2 = false;
    probeSystem();
    EXPECT_EQ(fake::state.trialCalls, 0);
    EXPECT_EQ(cpuProbe.sseUsable, 0);
    EXPECT_EQ(cpuProbe.sse2Usable, 0);
}

TEST_F(Probe, A386Or486IsNotIdentified)
{
    fake::state.processor.identification = false;
    fake::state.os = {5, 1, 2600};
    fake::state.memory = {65536, 1024};
    probeSystem();
    EXPECT_EQ(fake::state.identifyCalls, 0);
    EXPECT_EQ(fake::state.trialCalls, 0);
    EXPECT_EQ(cpuProbe.hasSse + cpuProbe.hasSse2 + cpuProbe.has3dnow, 0);
    EXPECT_EQ(summary(), "CPU :  (0x00000000)\nOS : 5.1.2600\nMEMORY : 65536 (free 1024)\n\n");
}

TEST_F(Probe, APercentSignInTheNameStandsUnchanged)
{
    fake::state.processor.brand48 = "100% Fake %s %d CPU";
    probeSystem();
    EXPECT_EQ(summary().substr(0, 32), "CPU : 100% Fake %s %d CPU (0x000");
}

TEST_F(Probe, TheBuildNumberIsPrintedWhole)
{
    fake::state.os = {4, 10, 67766446}; // Windows 98 puts the version in the high word
    probeSystem();
    EXPECT_NE(summary().find("OS : 4.10.67766446\n"), std::string::npos);
}

TEST_F(Probe, AnEarlierProbeLeavesNoFlagBehind)
{
    fake::state.processor.amd3dnow = true;
    probeSystem();
    fake::state.processor = fake::Processor{};
    fake::state.processor.sse = false;
    fake::state.processor.sse2 = false;
    probeSystem();
    EXPECT_EQ(cpuProbe.hasSse + cpuProbe.sseUsable + cpuProbe.hasSse2 + cpuProbe.sse2Usable + cpuProbe.has3dnow, 0);
}

} // namespace
