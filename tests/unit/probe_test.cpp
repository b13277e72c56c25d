// The processor and system probe on a fake identification source.
#include "shell/probe.h"
#include "tests/support/fake_platform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Feeds the probe a made-up processor, system and memory size and checks what it leaves in
// cpuProbe: the summary text, the brand name, the feature flags and the raw feature bits. Two
// tables drive the parameterized tests, one for names and one for flags. The input must be set in
// fake::state before probeSystem, which reads it and fills cpuProbe. That result outlives a probe,
// so one test probes twice to show that old flags are cleared.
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
    // The signature is padded to eight hexadecimal digits, so 0x6F6 appears as 0x000006F6. The
    // second newline at the end gives the blank line that separates the summary from what follows
    // in the report.
    EXPECT_EQ(summary(), "CPU : Fake Processor (0x000006F6)\nOS : 10.0.19045\nMEMORY : 4194303 (free 123456)\n\n");
}

// The brand name as the summary shows it, from the 48 bytes of the brand
// leaves, or "Undefined" where the processor has no brand leaves.
struct BrandCase {
    const char* name;
    // A std::string rather than a char pointer, so that a name can carry a zero byte in its
    // middle.
    std::string brand48;
    // The brand leaves are 0x80000002 to 0x80000004, so a processor must report at least the last
    // of these to have a name.
    uint32_t maxExtendedLeaf;
    std::string expected;
};

// The explicit length 10 keeps the zero and the text behind it in "Left\0Right"; without it the
// string would stop at "Left" and the case would prove nothing. A name of 48 characters fills the
// brand leaves with no room for a terminator, so the probe has to add its own.
const BrandCase brandCases[] = {
    {"LeadingBlanksAreRemovedAndTrailingBlanksKept", std::string(10, ' ') + "Padded CPU  ", 0x80000008u, "Padded CPU  "},
    {"FortyEightBlanksGiveAnEmptyName", std::string(48, ' '), 0x80000008u, ""},
    {"AFullFortyEightCharacterNameIsKeptWhole", std::string(48, 'N'), 0x80000008u, std::string(48, 'N')},
    {"NothingAfterAnEmbeddedZeroIsCopied", std::string("Left\0Right", 10), 0x80000008u, "Left"},
    {"APercentSignInTheNameStandsUnchanged", "100% Fake %s %d CPU", 0x80000008u, "100% Fake %s %d CPU"},
    {"AShortExtendedRangeGivesUndefined", "Fake Processor", 0x80000003u, "Undefined"},
    {"NoExtendedRangeGivesUndefined", "Fake Processor", 1, "Undefined"}, // as a Pentium II answers
};

class BrandName : public ::testing::TestWithParam<BrandCase> {
protected:
    void SetUp() override { fake::reset(); }
    void TearDown() override { fake::reset(); }
};

TEST_P(BrandName, IsReadAsTheSummaryShowsIt)
{
    fake::state.processor.brand48 = GetParam().brand48;
    fake::state.processor.maxExtendedLeaf = GetParam().maxExtendedLeaf;
    probeSystem();
    EXPECT_EQ(std::string(cpuProbe.brandString), GetParam().expected);
    // rfind with position 0 tests for a prefix. The signature in it is the fake's default, as the
    // cases do not set one.
    EXPECT_EQ(summary().rfind("CPU : " + GetParam().expected + " (0x000006F6)\n", 0), 0u) << summary();
}

// GoogleTest accepts only letters, digits and underscores in these names and needs them to be
// unique, so the name field of a row must keep to that.
INSTANTIATE_TEST_SUITE_P(Probe, BrandName, ::testing::ValuesIn(brandCases),
                         [](const ::testing::TestParamInfo<BrandCase>& info) { return std::string(info.param.name); });

// What the probe makes of the processor's feature bits and of its trial
// instructions, which only an illegal-instruction fault marks unusable.
struct FlagCase {
    const char* name;
    fake::Processor processor;
    // The has flags follow the reported bits; the Usable flags also need the trial to pass. 3DNow
    // has no trial, so it has one flag only.
    int32_t hasSse, sseUsable, hasSse2, sse2Usable, has3dnow;
    // Bits 25 and 26 for SSE and SSE2 make 0x6000000; bit 31 of the extended word is 3DNow. A
    // failed trial leaves these words unchanged.
    uint32_t featureBits, extFeatureBits;
    int trialCalls;
};

// Starts from the default processor, which reports SSE and SSE2 but not 3DNow, so a row states
// just its difference. A lambda passed here must capture nothing, or it will not convert to the
// function pointer.
fake::Processor processorWith(void (*change)(fake::Processor&))
{
    fake::Processor p;
    change(p);
    return p;
}

// Fault codes other than the illegal-instruction one, to show that the probe looks at the code and
// not merely at whether a trial faulted.
constexpr uint32_t accessViolation = 0xC0000005u;
constexpr uint32_t privilegedInstruction = 0xC0000096u;
constexpr uint32_t singleStep = 0x80000004u;

// The five numbers after the processor are the flags in field order. In the second row, 1, 0, 1,
// 1, 0 means that SSE is reported but its trial failed, while SSE2 keeps both flags: the trials
// are judged separately.
const FlagCase flagCases[] = {
    {"TheFeatureBitsSetTheFlags", processorWith([](fake::Processor& p) { p.amd3dnow = true; }),
     1, 1, 1, 1, 1, 0x6000000u, 0x80000000u, 2},
    {"SseReportedButNotEnabledIsNotUsable",
     processorWith([](fake::Processor& p) { p.sseTrialFault = platform::illegalInstructionCode; }),
     1, 0, 1, 1, 0, 0x6000000u, 0, 2},
    {"Sse2ReportedButNotEnabledIsNotUsable",
     processorWith([](fake::Processor& p) { p.sse2TrialFault = platform::illegalInstructionCode; }),
     1, 1, 1, 0, 0, 0x6000000u, 0, 2},
    {"AnAccessViolationInTheSseTrialLeavesSseUsable",
     processorWith([](fake::Processor& p) { p.sseTrialFault = accessViolation; }),
     1, 1, 1, 1, 0, 0x6000000u, 0, 2},
    {"APrivilegedInstructionFaultInTheSse2TrialLeavesSse2Usable",
     processorWith([](fake::Processor& p) { p.sse2TrialFault = privilegedInstruction; }),
     1, 1, 1, 1, 0, 0x6000000u, 0, 2},
    {"ASingleStepInBothTrialsLeavesBothUsable",
     processorWith([](fake::Processor& p) { p.sseTrialFault = p.sse2TrialFault = singleStep; }),
     1, 1, 1, 1, 0, 0x6000000u, 0, 2},
    {"NoTrialWithoutTheFeatureBit", processorWith([](fake::Processor& p) { p.sse = p.sse2 = false; }),
     0, 0, 0, 0, 0, 0, 0, 0},
    {"NoExtendedRangeMeansNo3dnow",
     processorWith([](fake::Processor& p) {
         // The bit is set but lies in an extended leaf, which a maximum of 1 puts out of reach, so
         // the probe must check the range before it reads.
         p.amd3dnow = true;
         p.maxExtendedLeaf = 1; // as a Pentium II answers
     }),
     1, 1, 1, 1, 0, 0x6000000u, 0, 2},
    {"A386Or486IsNotIdentified", processorWith([](fake::Processor& p) { p.identification = false; }),
     0, 0, 0, 0, 0, 0, 0, 0},
};

class FeatureFlags : public ::testing::TestWithParam<FlagCase> {
protected:
    void SetUp() override { fake::reset(); }
    void TearDown() override { fake::reset(); }
};

TEST_P(FeatureFlags, FollowTheBitsAndTheTrials)
{
    const FlagCase& c = GetParam();
    fake::state.processor = c.processor;
    probeSystem();
    EXPECT_EQ(cpuProbe.hasSse, c.hasSse);
    EXPECT_EQ(cpuProbe.sseUsable, c.sseUsable);
    EXPECT_EQ(cpuProbe.hasSse2, c.hasSse2);
    EXPECT_EQ(cpuProbe.sse2Usable, c.sse2Usable);
    EXPECT_EQ(cpuProbe.has3dnow, c.has3dnow);
    EXPECT_EQ(cpuProbe.featureBits, c.featureBits);
    EXPECT_EQ(cpuProbe.extFeatureBits, c.extFeatureBits);
    EXPECT_EQ(fake::state.trialCalls, c.trialCalls);
    // Compares two truth values, so it fails both when an old processor is asked and when a newer
    // one is not.
    EXPECT_EQ(fake::state.identifyCalls == 0, !c.processor.identification) << "no identification on a 386 or 486";
}

INSTANTIATE_TEST_SUITE_P(Probe, FeatureFlags, ::testing::ValuesIn(flagCases),
                         [](const ::testing::TestParamInfo<FlagCase>& info) { return std::string(info.param.name); });

TEST_F(Probe, A386Or486GivesAnEmptyNameAndNoSignature)
{
    fake::state.processor.identification = false;
    fake::state.os = {5, 1, 2600};
    fake::state.memory = {65536, 1024};
    probeSystem();
    // The name is empty here, not "Undefined", which is kept for processors that can be identified
    // but have no brand leaves. The system and memory lines do not depend on identification.
    EXPECT_EQ(summary(), "CPU :  (0x00000000)\nOS : 5.1.2600\nMEMORY : 65536 (free 1024)\n\n");
}

TEST_F(Probe, TheBuildNumberIsPrintedWhole)
{
    // 67766446 is 0x040A08AE: 4 and 10 in the two high bytes and build 2222 in the low word. The
    // probe prints the number without masking it.
    fake::state.os = {4, 10, 67766446}; // Windows 98 puts the version in the high word
    probeSystem();
    EXPECT_NE(summary().find("OS : 4.10.67766446\n"), std::string::npos);
}

TEST_F(Probe, AnEarlierProbeLeavesNoFlagBehind)
{
    fake::state.processor.amd3dnow = true;
    probeSystem();
    // A default processor still has SSE and SSE2, so both are switched off by hand. The flags are
    // 0 or 1, so a sum of zero means that none is left over.
    fake::state.processor = fake::Processor{};
    fake::state.processor.sse = false;
    fake::state.processor.sse2 = false;
    probeSystem();
    EXPECT_EQ(cpuProbe.hasSse + cpuProbe.sseUsable + cpuProbe.hasSse2 + cpuProbe.sse2Usable + cpuProbe.has3dnow, 0);
}

} // namespace
