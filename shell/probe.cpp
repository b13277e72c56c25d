#include "shell/probe.h"

#include "common/contract_report.h"
#include "platform/platform.h"

#include <cstdio>
#include <cstring>

CpuProbe cpuProbe;

namespace {

constexpr uint32_t sseFeatureMask = 0x2000000u;   // leaf 1 EDX bit 25
constexpr uint32_t sse2FeatureMask = 0x4000000u;  // leaf 1 EDX bit 26
constexpr uint32_t amd3dnowMask = 0x80000000u;    // leaf 0x80000001 EDX bit 31

void storeWord(char* bytes, uint32_t word)
{
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<char>((word >> (8 * i)) & 0xFFu);
    }
}

// 1 when the trial instruction ran; only an illegal-instruction fault marks
// the set as not enabled by the operating system.
int32_t trialUsable(platform::TrialInstruction instruction)
{
    return platform::tryInstruction(instruction) == platform::illegalInstructionCode ? 0 : 1;
}

} // namespace

void readBrandString()
{
    if (platform::identify(0x80000000u).eax < 0x80000004u) {
        std::strcpy(cpuProbe.brandString, "Undefined");
        return;
    }
    char name[49];
    for (uint32_t leaf = 0; leaf < 3; ++leaf) {
        const platform::Registers r = platform::identify(0x80000002u + leaf);
        storeWord(name + 16 * leaf, r.eax);
        storeWord(name + 16 * leaf + 4, r.ebx);
        storeWord(name + 16 * leaf + 8, r.ecx);
        storeWord(name + 16 * leaf + 12, r.edx);
    }
    name[48] = '\0';
    const char* start = name;
    while (*start == ' ') {
        ++start;
    }
    std::strcpy(cpuProbe.brandString, start);
}

void readFeatureLeaves()
{
    const platform::Registers basic = platform::identify(1);
    cpuProbe.signature = basic.eax;
    cpuProbe.featureBits = basic.edx;
    if (platform::identify(0x80000000u).eax >= 0x80000000u) {
        cpuProbe.extFeatureBits = platform::identify(0x80000001u).edx;
    }
}

void probeSystem()
{
    cpuProbe.hasSse = 0;
    cpuProbe.hasSse2 = 0;
    cpuProbe.sseUsable = 0;
    cpuProbe.sse2Usable = 0;
    cpuProbe.has3dnow = 0;
    cpuProbe.brandString[0] = '\0';

    const platform::OsVersion version = platform::osVersion();
    // A 386 or 486 gets no identification and no trial instruction.
    if (platform::identificationAvailable()) {
        readBrandString();
        readFeatureLeaves();
        if (cpuProbe.featureBits & sseFeatureMask) {
            cpuProbe.hasSse = 1;
            cpuProbe.sseUsable = trialUsable(platform::TrialInstruction::Xorps);
        }
        if (cpuProbe.featureBits & sse2FeatureMask) {
            cpuProbe.hasSse2 = 1;
            cpuProbe.sse2Usable = trialUsable(platform::TrialInstruction::Xorpd);
        }
        if (cpuProbe.extFeatureBits & amd3dnowMask) {
            cpuProbe.has3dnow = 1;
        }
    }
    const platform::MemoryKb memory = platform::physicalMemoryKb();

    // The brand string is an argument, never the format: a percent sign in the
    // processor's name stands unchanged.
    std::snprintf(cpuProbe.systemSummary, sizeof cpuProbe.systemSummary,
                  "%s%s (0x%08X)\n%s%d.%d.%d\n%s%d (free %d)\n\n", contract::processorLabel, cpuProbe.brandString,
                  static_cast<unsigned>(cpuProbe.signature), contract::systemLabel, static_cast<int>(version.major),
                  static_cast<int>(version.minor), static_cast<int>(version.build),
                  contract::memoryLabel, static_cast<int>(memory.total), static_cast<int>(memory.available));
}
