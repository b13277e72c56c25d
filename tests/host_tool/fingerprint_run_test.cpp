// The fingerprint of this machine in the result file of a real sweep, held
// against what the system says through other doors: /proc/cpuinfo,
// sysconf, uname and sha256sum.
#include "tool_run.h"

#include <gtest/gtest.h>

#include <cpuid.h>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <sys/utsname.h>
#include <unistd.h>

using nlohmann::json;

namespace {

// The first processor's "name : value" lines of /proc/cpuinfo.
std::map<std::string, std::string> firstProcessorOfCpuinfo()
{
    std::istringstream lines(readFile("/proc/cpuinfo"));
    std::map<std::string, std::string> fields;
    std::string line;
    while (std::getline(lines, line) && !line.empty()) {
        const std::string::size_type colon = line.find(':');
        if (colon == std::string::npos) {
            continue;
        }
        std::string name = line.substr(0, colon);
        name.erase(name.find_last_not_of(" \t") + 1);
        const std::string::size_type value = line.find_first_not_of(' ', colon + 1);
        fields[name] = value == std::string::npos ? "" : line.substr(value);
    }
    return fields;
}

// The processor as this test's own identification instruction sees it.
struct SeenProcessor {
    std::string vendor;
    int family = 0;
    int model = 0;
    int stepping = 0;
    bool hypervisor = false;
};

SeenProcessor processorSeenByCpuid()
{
    SeenProcessor seen;
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(0, &eax, &ebx, &ecx, &edx) == 0) {
        return seen;
    }
    for (unsigned word : {ebx, edx, ecx}) {
        for (int shift = 0; shift < 32; shift += 8) {
            seen.vendor += static_cast<char>((word >> shift) & 0xFF);
        }
    }
    __get_cpuid(1, &eax, &ebx, &ecx, &edx);
    seen.family = static_cast<int>((eax >> 8) & 0xF);
    seen.model = static_cast<int>((eax >> 4) & 0xF);
    if (seen.family == 0xF) {
        seen.family += static_cast<int>((eax >> 20) & 0xFF);
    }
    if (seen.family == 0x6 || seen.family >= 0xF) {
        seen.model += static_cast<int>(((eax >> 16) & 0xF) << 4);
    }
    seen.stepping = static_cast<int>(eax & 0xF);
    seen.hypervisor = (ecx & (1u << 31)) != 0;
    return seen;
}

std::string outputOf(const std::string& command)
{
    std::FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char buffer[256];
    while (pipe != nullptr && std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        output += buffer;
    }
    if (pipe != nullptr) {
        pclose(pipe);
    }
    return output;
}

std::set<std::string> keysOf(const json& object)
{
    std::set<std::string> keys;
    for (auto member = object.begin(); member != object.end(); ++member) {
        keys.insert(member.key());
    }
    return keys;
}

bool isLoadAverage(const json& value)
{
    return value.is_array() && value.size() == 3 && value[0].is_number() && value[1].is_number()
           && value[2].is_number();
}

TEST(Fingerprint, OfThisMachineInTheResultFile)
{
    ScratchDir dir;
    const ToolResult result = runTool({{"run", "-t", "cpu", "-s", "sse", "-T", "1", "-r", "1", "--json", "r.json"}}, dir);
    ASSERT_TRUE(result.ended);
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    const json document = readJson(dir.file("r.json"));
    const json& f = document["fingerprint"];

    // Every field is there, with its value or null.
    const std::vector<std::pair<std::string, std::set<std::string>>> sections = {
        {"processor", {"name", "vendor", "signature", "microcode"}},
        {"cores", {"logical", "physical", "smt", "packages", "numaNodes"}},
        {"caches", {"source", "levels"}},
        {"memory", {"totalKb", "availableKb", "swapTotalKb", "swapFreeKb"}},
        {"os", {"name", "system", "kernel"}},
        {"hypervisor", {"present", "vendor"}},
        {"steal", {"percent", "absent"}},
        {"power", {"governor", "boost", "currentMhz", "nominalMhz", "scheme"}},
        {"transparentHugePages", {}},
        {"loadAverage", {"start", "end"}},
        {"module", {"path", "sha256"}},
    };
    std::set<std::string> names;
    for (const auto& [section, fields] : sections) {
        names.insert(section);
        if (!fields.empty()) {
            EXPECT_EQ(keysOf(f[section]), fields) << section;
        }
    }
    ASSERT_EQ(keysOf(f), names) << f.dump(2);

    const std::map<std::string, std::string> cpuinfo = firstProcessorOfCpuinfo();
    EXPECT_EQ(f["processor"]["name"], cpuinfo.at("model name"));
    // Vendor, signature and the hypervisor bit come from the identification
    // instruction. Under qemu-i386 a 32-bit program (this test and the tool
    // alike) sees the emulated model, which /proc/cpuinfo does not describe:
    // there they are held against what this test's own instruction says.
    SeenProcessor expected;
    expected.vendor = cpuinfo.at("vendor_id");
    expected.family = std::stoi(cpuinfo.at("cpu family"));
    expected.model = std::stoi(cpuinfo.at("model"));
    expected.stepping = std::stoi(cpuinfo.at("stepping"));
    // The kernel lists the hypervisor bit of leaf 1 among the flags.
    expected.hypervisor = (" " + cpuinfo.at("flags") + " ").find(" hypervisor ") != std::string::npos;
    const SeenProcessor seen = processorSeenByCpuid();
    if (seen.vendor != expected.vendor || seen.family != expected.family || seen.model != expected.model) {
        std::printf("an emulated processor (%s family %d model %d): its facts held against this test's CPUID\n",
                    seen.vendor.c_str(), seen.family, seen.model);
        expected = seen;
    }
    const json& signature = f["processor"]["signature"];
    EXPECT_EQ(signature["family"], expected.family);
    EXPECT_EQ(signature["model"], expected.model);
    EXPECT_EQ(signature["stepping"], expected.stepping);
    EXPECT_EQ(f["processor"]["vendor"], expected.vendor);
    if (cpuinfo.count("microcode") != 0) {
        EXPECT_EQ(f["processor"]["microcode"], cpuinfo.at("microcode"));
    } else {
        EXPECT_TRUE(f["processor"]["microcode"].is_null());
    }
    EXPECT_EQ(f["hypervisor"]["present"], expected.hypervisor);
    EXPECT_EQ(f["hypervisor"]["vendor"].is_string(), expected.hypervisor);
    // Linux counts steal time: a per cent over the sweep, never absent.
    ASSERT_TRUE(f["steal"]["percent"].is_number()) << f["steal"].dump();
    EXPECT_GE(f["steal"]["percent"].get<double>(), 0.0);
    EXPECT_LE(f["steal"]["percent"].get<double>(), 100.0);
    EXPECT_TRUE(f["steal"]["absent"].is_null());

    EXPECT_EQ(f["cores"]["logical"], sysconf(_SC_NPROCESSORS_ONLN));
    utsname names_{};
    ASSERT_EQ(uname(&names_), 0);
    EXPECT_EQ(f["os"]["system"], names_.sysname);
    EXPECT_EQ(f["os"]["kernel"], names_.release);

    // The caches of the first core: the top-level list, the run not being
    // pinned, and from sysfs wherever the system has its cache folders.
    const bool sysfsCaches = std::filesystem::exists("/sys/devices/system/cpu/cpu0/cache/index0/level");
    EXPECT_EQ(f["caches"]["source"], sysfsCaches ? "sysfs" : "cpuid");
    EXPECT_FALSE(f["caches"]["levels"].empty());
    EXPECT_EQ(f["caches"]["levels"], document["caches"]);

    EXPECT_TRUE(isLoadAverage(f["loadAverage"]["start"])) << f["loadAverage"];
    EXPECT_TRUE(isLoadAverage(f["loadAverage"]["end"])) << f["loadAverage"];

    EXPECT_EQ(f["module"]["path"], modulePath());
    const std::string sha256sum = outputOf("sha256sum '" + modulePath() + "'");
    ASSERT_GE(sha256sum.size(), 64u) << sha256sum;
    EXPECT_EQ(f["module"]["sha256"], sha256sum.substr(0, 64));
}

} // namespace
