// The machine's fingerprint read from fixture trees of /proc, /sys and /etc
// files and identification leaves written by hand: every fact the files or
// leaves show, and null for every one they do not.
#include "cpuid_leaves.h"
#include "host_tool/export/fingerprint_json.h"
#include "host_tool/machine/linux_files.h"

#include "tests/support/source_tree.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace host_tool {

bool operator==(const CacheLevel& a, const CacheLevel& b)
{
    return a.level == b.level && a.type == b.type && a.kb == b.kb;
}

void PrintTo(const CacheLevel& cache, std::ostream* out)
{
    *out << "L" << cache.level << " " << cache.type << " " << cache.kb << " KB";
}

} // namespace host_tool

namespace {

using json = nlohmann::ordered_json;
using host_tool::CacheLevel;

const std::string fixtures = sourceTree() + "/tests/host_tool/unit/machine/fixtures/";

constexpr uint32_t hypervisorBit = 1u << 31;
constexpr uint32_t rdrandBit = 1u << 30; // its neighbour in leaf 1 ECX

// An Ice Lake server guest of KVM, whose caches only leaf 4 shows.
CpuidLeaves intelGuest()
{
    CpuidLeaves leaves;
    leaves[{0, 0}] = vendorLeaf(0xD, "GenuineIntel");
    leaves[{1, 0}] = {0x000606A6, 0, hypervisorBit | rdrandBit | 1, 0};
    leaves[{0x40000000, 0}] = {0x40000001, registerOf("KVMK", 0), registerOf("VMKV", 0), registerOf("M", 0)};
    leaves[{4, 0}] = cacheLeaf(1, 1, 8, 64, 64);
    leaves[{4, 1}] = cacheLeaf(1, 2, 8, 64, 64);
    leaves[{4, 2}] = cacheLeaf(2, 3, 16, 64, 2048);
    leaves[{4, 3}] = cacheLeaf(3, 3, 12, 64, 49152);
    leaves[{0x80000000, 0}] = {0x80000008, 0, 0, 0};
    addBrand(leaves, "Intel(R) Xeon(R) Processor (Icelake)");
    return leaves;
}

// A Skylake server on bare metal: RDRAND, no hypervisor; leaf 0x16 names a
// base clock that base_frequency overrules.
CpuidLeaves intelServer()
{
    CpuidLeaves leaves;
    leaves[{0, 0}] = vendorLeaf(0x16, "GenuineIntel");
    leaves[{1, 0}] = {0x00050654, 0, rdrandBit | 1, 0};
    leaves[{0x16, 0}] = {2000, 3700, 100, 0};
    return leaves;
}

// A Zen 2 desktop whose caches only the older AMD leaves show (no topology
// extensions).
CpuidLeaves amdDesktop()
{
    CpuidLeaves leaves;
    leaves[{0, 0}] = vendorLeaf(0x10, "AuthenticAMD");
    leaves[{1, 0}] = {0x00870F10, 0, rdrandBit, 0};
    leaves[{0x80000000, 0}] = {0x8000001F, 0, 0, 0};
    leaves[{0x80000005, 0}] = {0, 0, 32u << 24 | 0x40, 32u << 24 | 0x40};
    leaves[{0x80000006, 0}] = {0, 0, 512u << 16 | 0x6140, 32u << 18 | 0x6140};
    leaves[{0x8000001D, 0}] = cacheLeaf(1, 1, 8, 64, 1); // ignored: not announced
    addBrand(leaves, "AMD Ryzen 5 3600 6-Core Processor             ");
    return leaves;
}

struct Machine {
    const char* tree;
    CpuidLeaves leaves;
    const char* expected;
};

TEST(Fingerprint, EveryFactTheFilesShowAndNullForTheRest)
{
    const Machine machines[] = {
        {"vm", intelGuest(), R"json({
          "processor": {"name": "Intel(R) Xeon(R) Processor (Icelake)", "vendor": "GenuineIntel",
                        "signature": {"family": 6, "model": 106, "stepping": 6, "raw": "000606A6"},
                        "microcode": null},
          "cores": {"logical": 2, "physical": 2, "smt": "off", "packages": 1, "numaNodes": null},
          "caches": {"source": "cpuid", "levels": [{"level": 1, "type": "Data", "kb": 32},
                                                   {"level": 1, "type": "Instruction", "kb": 32},
                                                   {"level": 2, "type": "Unified", "kb": 2048},
                                                   {"level": 3, "type": "Unified", "kb": 36864}]},
          "memory": {"totalKb": 4012345, "availableKb": 3500000, "swapTotalKb": 0, "swapFreeKb": 0},
          "os": {"name": "Debian GNU/Linux 12 (bookworm)", "system": "Linux", "kernel": "6.1.0-18-amd64"},
          "hypervisor": {"present": true, "vendor": "KVMKVMKVM"},
          "power": {"governor": null, "boost": null, "currentMhz": null, "nominalMhz": null, "scheme": null},
          "transparentHugePages": "always",
          "loadAverage": {"start": [0.52, 0.40, 0.31], "end": null},
          "module": {"path": null, "sha256": null}})json"},
        {"two_sockets", intelServer(), R"json({
          "processor": {"name": "Intel(R) Xeon(R) Gold 6130 CPU @ 2.10GHz", "vendor": "GenuineIntel",
                        "signature": {"family": 6, "model": 85, "stepping": 4, "raw": "00050654"},
                        "microcode": "0x2006e05"},
          "cores": {"logical": 8, "physical": 4, "smt": "on", "packages": 2, "numaNodes": 2},
          "caches": {"source": "sysfs", "levels": [{"level": 1, "type": "Data", "kb": 32},
                                                   {"level": 1, "type": "Instruction", "kb": 32},
                                                   {"level": 2, "type": "Unified", "kb": 1024},
                                                   {"level": 3, "type": "Unified", "kb": 22528}]},
          "memory": {"totalKb": 196608000, "availableKb": 150000000, "swapTotalKb": 8388604, "swapFreeKb": 8000000},
          "os": {"name": "Rocky Linux 9.3 (Blue Onyx)", "system": "Linux", "kernel": "5.14.0-362.8.1.el9_3.x86_64"},
          "hypervisor": {"present": false, "vendor": null},
          "power": {"governor": "powersave", "boost": "on", "currentMhz": 1000.123, "nominalMhz": 2100,
                    "scheme": null},
          "transparentHugePages": "never",
          "loadAverage": {"start": [12.0, 11.5, 10.25], "end": null},
          "module": {"path": null, "sha256": null}})json"},
        {"no_cpufreq", amdDesktop(), R"json({
          "processor": {"name": "AMD Ryzen 5 3600 6-Core Processor", "vendor": "AuthenticAMD",
                        "signature": {"family": 23, "model": 113, "stepping": 0, "raw": "00870F10"},
                        "microcode": "0x8701021"},
          "cores": {"logical": 12, "physical": null, "smt": null, "packages": null, "numaNodes": null},
          "caches": {"source": "cpuid", "levels": [{"level": 1, "type": "Data", "kb": 32},
                                                   {"level": 1, "type": "Instruction", "kb": 32},
                                                   {"level": 2, "type": "Unified", "kb": 512},
                                                   {"level": 3, "type": "Unified", "kb": 16384}]},
          "memory": {"totalKb": 32768000, "availableKb": null, "swapTotalKb": null, "swapFreeKb": null},
          "os": {"name": null, "system": "Linux", "kernel": "6.6.0"},
          "hypervisor": {"present": false, "vendor": null},
          "power": {"governor": null, "boost": null, "currentMhz": null, "nominalMhz": null, "scheme": null},
          "transparentHugePages": null,
          "loadAverage": {"start": null, "end": null},
          "module": {"path": null, "sha256": null}})json"},
        // Hardly a file, and no identification instruction at all.
        {"amd_boost", {}, R"json({
          "processor": {"name": null, "vendor": null, "signature": null, "microcode": null},
          "cores": {"logical": null, "physical": null, "smt": null, "packages": null, "numaNodes": null},
          "caches": {"source": null, "levels": []},
          "memory": {"totalKb": null, "availableKb": null, "swapTotalKb": null, "swapFreeKb": null},
          "os": {"name": null, "system": null, "kernel": null},
          "hypervisor": {"present": null, "vendor": null},
          "power": {"governor": "schedutil", "boost": "on", "currentMhz": 3593, "nominalMhz": null, "scheme": null},
          "transparentHugePages": null,
          "loadAverage": {"start": null, "end": null},
          "module": {"path": null, "sha256": null}})json"},
    };
    for (const Machine& machine : machines) {
        SCOPED_TRACE(machine.tree);
        const host_tool::Fingerprint fingerprint =
            host_tool::fingerprintFromFiles(fixtures + machine.tree, readerOf(machine.leaves));
        EXPECT_EQ(host_tool::fingerprintJson(fingerprint), json::parse(machine.expected));
    }
}

// The top-level caches of a result file come from the same place: sysfs,
// else the identification leaves, for the core asked about.
TEST(Fingerprint, CachesOfACoreFromSysfsElseFromTheLeaves)
{
    const host_tool::CacheReport fromSysfs = host_tool::cachesFromFiles(fixtures + "two_sockets", 0, readerOf(intelGuest()));
    EXPECT_EQ(fromSysfs.source, "sysfs");
    EXPECT_EQ(fromSysfs.levels.size(), 4u);
    const host_tool::CacheReport fromLeaves = host_tool::cachesFromFiles(fixtures + "vm", 1, readerOf(intelGuest()));
    EXPECT_EQ(fromLeaves.source, "cpuid");
    ASSERT_EQ(fromLeaves.levels.size(), 4u);
    EXPECT_EQ(fromLeaves.levels[3].kb, 36864);
    const host_tool::CacheReport neither = host_tool::cachesFromFiles(fixtures + "vm", 0, readerOf({}));
    EXPECT_EQ(neither.source, "");
    EXPECT_TRUE(neither.levels.empty());
}

struct Signature {
    uint32_t eax;
    int family;
    int model;
    int stepping;
};

// The extended model counts for families 6 and 15 only; the extended family
// for family 15 only.
TEST(Fingerprint, TheSignatureFoldsInTheExtendedFamilyAndModelWhereTheVendorsSay)
{
    const Signature signatures[] = {
        {0x00A00F11, 25, 1, 1},    // Zen 3
        {0x000906EA, 6, 158, 10},  // Coffee Lake
        {0x00000F29, 15, 2, 9},    // Pentium 4
        {0x00010543, 5, 4, 3},     // family 5: extended model not counted
        {0x00100F22, 16, 2, 2},    // K10
        {0x00000673, 6, 7, 3},     // Pentium III
    };
    for (const Signature& s : signatures) {
        SCOPED_TRACE(s.eax);
        CpuidLeaves leaves;
        leaves[{0, 0}] = vendorLeaf(1, "GenuineIntel");
        leaves[{1, 0}] = {s.eax, 0, 0, 0};
        const host_tool::CpuidFacts facts = host_tool::cpuidFacts(readerOf(leaves));
        ASSERT_TRUE(facts.signature.has_value());
        EXPECT_EQ(facts.signature->raw, s.eax);
        EXPECT_EQ(facts.signature->family, s.family);
        EXPECT_EQ(facts.signature->model, s.model);
        EXPECT_EQ(facts.signature->stepping, s.stepping);
    }
}

struct Hypervisor {
    const char* name;
    uint32_t leaf1Ecx;
    const char* vendor; // in leaf 0x40000000
    bool present;
    const char* expectedVendor;
};

TEST(Fingerprint, TheHypervisorIsBit31OfLeafOneAndItsVendorIsReadOnlyThen)
{
    const Hypervisor cases[] = {
        {"KVM", hypervisorBit, "KVMKVMKVM", true, "KVMKVMKVM"},
        {"Hyper-V", hypervisorBit | rdrandBit, "Microsoft Hv", true, "Microsoft Hv"},
        {"bit 30 alone", rdrandBit, "KVMKVMKVM", false, ""},
        {"every other bit", ~hypervisorBit, "KVMKVMKVM", false, ""},
    };
    for (const Hypervisor& c : cases) {
        SCOPED_TRACE(c.name);
        CpuidLeaves leaves;
        leaves[{0, 0}] = vendorLeaf(1, "GenuineIntel");
        leaves[{1, 0}] = {0x000906EA, 0, c.leaf1Ecx, 0};
        const std::string vendor = c.vendor;
        leaves[{0x40000000, 0}] = {0x40000010, registerOf(vendor, 0), registerOf(vendor, 4), registerOf(vendor, 8)};
        const host_tool::CpuidFacts facts = host_tool::cpuidFacts(readerOf(leaves));
        EXPECT_EQ(facts.hypervisor, c.present);
        EXPECT_EQ(facts.hypervisorVendor, c.expectedVendor);
    }
}

struct CacheLeaves {
    const char* name;
    CpuidLeaves leaves;
    std::vector<CacheLevel> expected;
};

// Zen 3 with topology extensions: leaf 0x8000001D, in leaf 4's layout.
CpuidLeaves amdWithTopologyExtensions()
{
    CpuidLeaves leaves;
    leaves[{0, 0}] = vendorLeaf(0x10, "AuthenticAMD");
    leaves[{0x80000000, 0}] = {0x80000021, 0, 0, 0};
    leaves[{0x80000001, 0}] = {0, 0, 1u << 22, 0};
    leaves[{0x8000001D, 0}] = cacheLeaf(1, 1, 8, 64, 64);
    leaves[{0x8000001D, 1}] = cacheLeaf(1, 2, 8, 64, 64);
    leaves[{0x8000001D, 2}] = cacheLeaf(2, 3, 8, 64, 1024);
    leaves[{0x8000001D, 3}] = cacheLeaf(3, 3, 16, 64, 32768);
    leaves[{0x80000005, 0}] = {0, 0, 1u << 24, 1u << 24}; // would say 1 KB: not read
    return leaves;
}

TEST(Fingerprint, CachesFromTheLeavesOfEachVendor)
{
    CpuidLeaves oldIntel = intelGuest();
    oldIntel[{0, 0}] = vendorLeaf(2, "GenuineIntel"); // no leaf 4 yet
    CpuidLeaves otherVendor = intelGuest();
    otherVendor[{0, 0}] = vendorLeaf(0xD, "CentaurHauls");
    const CacheLeaves cases[] = {
        {"Intel, leaf 4", intelGuest(),
         {{1, "Data", 32}, {1, "Instruction", 32}, {2, "Unified", 2048}, {3, "Unified", 36864}}},
        {"AMD, leaf 0x8000001D", amdWithTopologyExtensions(),
         {{1, "Data", 32}, {1, "Instruction", 32}, {2, "Unified", 512}, {3, "Unified", 32768}}},
        {"AMD, leaves 0x80000005 and 6", amdDesktop(),
         {{1, "Data", 32}, {1, "Instruction", 32}, {2, "Unified", 512}, {3, "Unified", 16384}}},
        {"Intel before leaf 4", oldIntel, {}},
        {"another vendor", otherVendor, {}},
        {"no identification instruction", {}, {}},
    };
    for (const CacheLeaves& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(host_tool::cpuidCacheLevels(readerOf(c.leaves)), c.expected);
    }
}

TEST(Fingerprint, ProcessTimesFromProcStat)
{
    std::vector<host_tool::ProcessCpu> processes = host_tool::processesFromFiles(fixtures + "vm", 100);
    std::sort(processes.begin(), processes.end(),
              [](const host_tool::ProcessCpu& a, const host_tool::ProcessCpu& b) { return a.pid < b.pid; });
    ASSERT_EQ(processes.size(), 2u);
    EXPECT_EQ(processes[0].pid, 77);
    EXPECT_EQ(processes[0].parentPid, 1);
    EXPECT_EQ(processes[0].name, "sshd");
    EXPECT_EQ(processes[0].startTicks, 1200u);
    EXPECT_DOUBLE_EQ(processes[0].cpuSeconds, 2.0); // its own 150 + 50 ticks, not its waited children's 10 + 5
    EXPECT_EQ(processes[1].pid, 1234);
    EXPECT_EQ(processes[1].parentPid, 77);
    EXPECT_EQ(processes[1].name, "my (odd) name");
    EXPECT_EQ(processes[1].startTicks, 5000u);
    EXPECT_DOUBLE_EQ(processes[1].cpuSeconds, 3.75);
}

} // namespace

// The steal column of /proc/stat's first line, and its share of the time
// between two readings.
TEST(StealTime, ReadFromProcStatAndTakenAsAShare)
{
    const std::optional<host_tool::CpuTicks> guest = host_tool::cpuTicksFromFiles(fixtures + "vm");
    ASSERT_TRUE(guest);
    EXPECT_EQ(guest->total, 1000u); // user to steal; the guest columns are in user already
    EXPECT_EQ(guest->steal, 30u);
    // A kernel of before the steal column, and a system without /proc/stat.
    EXPECT_FALSE(host_tool::cpuTicksFromFiles(fixtures + "no_cpufreq"));
    EXPECT_FALSE(host_tool::cpuTicksFromFiles(fixtures + "amd_boost"));

    struct Share {
        host_tool::CpuTicks start;
        host_tool::CpuTicks end;
        std::optional<double> percent;
    };
    const Share shares[] = {
        {{1000, 30}, {3000, 80}, 2.5},
        {{1000, 30}, {3000, 30}, 0.0},
        {{1000, 30}, {1000, 30}, std::nullopt}, // no time passed
        {{1000, 30}, {3000, 20}, std::nullopt}, // a counter that went back
    };
    for (const Share& share : shares) {
        const std::optional<double> percent = host_tool::stealPercentBetween(share.start, share.end);
        ASSERT_EQ(percent.has_value(), share.percent.has_value());
        if (percent) {
            EXPECT_DOUBLE_EQ(*percent, *share.percent);
        }
    }
}
