#include "host_tool/machine/linux_files.h"

#include "host_tool/base/text.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace host_tool {

namespace {

const std::string cpuFolder = "/sys/devices/system/cpu/";

std::optional<std::string> fileText(const std::string& root, const std::string& path)
{
    std::ifstream file(root + path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::optional<std::string> firstLine(const std::string& root, const std::string& path)
{
    const std::optional<std::string> text = fileText(root, path);
    if (!text) {
        return std::nullopt;
    }
    return text->substr(0, text->find('\n'));
}

std::optional<long long> wholeNumber(const std::optional<std::string>& text)
{
    if (!text) {
        return std::nullopt;
    }
    char* end = nullptr;
    const long long number = std::strtoll(text->c_str(), &end, 10);
    if (end == text->c_str()) {
        return std::nullopt;
    }
    return number;
}

// The value of "name : value" in the first processor's part of
// /proc/cpuinfo.
std::optional<std::string> cpuinfoField(const std::string& cpuinfo, const std::string& name)
{
    std::istringstream lines(cpuinfo);
    std::string line;
    while (std::getline(lines, line) && !line.empty()) {
        const std::string::size_type colon = line.find(':');
        if (colon != std::string::npos && trimmed(line.substr(0, colon)) == name) {
            return trimmed(line.substr(colon + 1));
        }
    }
    return std::nullopt;
}

// "0-3,8,10-11": the numbers it lists.
std::optional<std::vector<int>> cpuList(const std::optional<std::string>& text)
{
    if (!text || trimmed(*text).empty()) {
        return std::nullopt;
    }
    std::vector<int> numbers;
    std::istringstream ranges(trimmed(*text));
    std::string range;
    while (std::getline(ranges, range, ',')) {
        const std::string::size_type dash = range.find('-');
        const int first = std::atoi(range.c_str());
        const int last = dash == std::string::npos ? first : std::atoi(range.c_str() + dash + 1);
        for (int number = first; number <= last; ++number) {
            numbers.push_back(number);
        }
    }
    return numbers;
}

// "MemTotal:       24683532 kB"
std::optional<long long> meminfoKb(const std::string& meminfo, const std::string& name)
{
    std::istringstream lines(meminfo);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind(name + ":", 0) == 0) {
            return wholeNumber(line.substr(name.size() + 1));
        }
    }
    return std::nullopt;
}

// PRETTY_NAME="Debian GNU/Linux 12 (bookworm)"
std::optional<std::string> osReleaseName(const std::optional<std::string>& osRelease)
{
    if (!osRelease) {
        return std::nullopt;
    }
    std::istringstream lines(*osRelease);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("PRETTY_NAME=", 0) == 0) {
            std::string value = line.substr(12);
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
                value = value.substr(1, value.size() - 2);
            }
            return value;
        }
    }
    return std::nullopt;
}

// "always [madvise] never": the choice in brackets.
std::optional<std::string> bracketedChoice(const std::optional<std::string>& text)
{
    if (!text) {
        return std::nullopt;
    }
    const std::string::size_type open = text->find('[');
    const std::string::size_type close = text->find(']', open);
    if (open == std::string::npos || close == std::string::npos) {
        return std::nullopt;
    }
    return text->substr(open + 1, close - open - 1);
}

std::optional<double> megahertzOfKhzFile(const std::string& root, const std::string& path)
{
    const std::optional<long long> khz = wholeNumber(firstLine(root, path));
    if (!khz) {
        return std::nullopt;
    }
    return static_cast<double>(*khz) / 1000.0;
}

// "32K", "16384K", "1M".
long long sizeInKb(const std::string& text)
{
    char* end = nullptr;
    const long long number = std::strtoll(text.c_str(), &end, 10);
    if (end == text.c_str()) {
        return 0;
    }
    switch (*end) {
    case 'K': return number;
    case 'M': return number * 1024;
    case 'G': return number * 1024 * 1024;
    default: return number / 1024;
    }
}

void addTopology(Fingerprint& f, const std::string& root)
{
    const std::optional<std::vector<int>> online = cpuList(firstLine(root, cpuFolder + "online"));
    if (!online) {
        return;
    }
    f.logicalCores = static_cast<int>(online->size());
    std::set<std::string> cores;
    std::set<long long> packages;
    for (int cpu : *online) {
        const std::string topology = cpuFolder + "cpu" + std::to_string(cpu) + "/topology/";
        const std::optional<std::string> siblings = firstLine(root, topology + "thread_siblings_list");
        const std::optional<long long> package = wholeNumber(firstLine(root, topology + "physical_package_id"));
        if (!siblings || !package) {
            return;
        }
        cores.insert(*siblings);
        packages.insert(*package);
    }
    f.physicalCores = static_cast<int>(cores.size());
    f.smt = *f.physicalCores < *f.logicalCores;
    f.packages = static_cast<int>(packages.size());
}

void addPower(Fingerprint& f, const std::string& root)
{
    const std::string cpufreq = cpuFolder + "cpu0/cpufreq/";
    const std::optional<std::string> governor = firstLine(root, cpufreq + "scaling_governor");
    if (governor) {
        f.governor = trimmed(*governor);
    }
    f.currentMhz = megahertzOfKhzFile(root, cpufreq + "scaling_cur_freq");
    f.nominalMhz = megahertzOfKhzFile(root, cpufreq + "base_frequency");
    const std::optional<long long> boost = wholeNumber(firstLine(root, cpuFolder + "cpufreq/boost"));
    const std::optional<long long> noTurbo = wholeNumber(firstLine(root, cpuFolder + "intel_pstate/no_turbo"));
    if (boost) {
        f.boost = *boost != 0;
    } else if (noTurbo) {
        f.boost = *noTurbo == 0;
    }
}

} // namespace

CacheReport cachesFromFiles(const std::string& root, int core, const CpuidReader& cpuid)
{
    CacheReport report;
    const std::string base = cpuFolder + "cpu" + std::to_string(core < 0 ? 0 : core) + "/cache/index";
    for (int index = 0;; ++index) {
        const std::string folder = base + std::to_string(index) + "/";
        const std::optional<long long> level = wholeNumber(firstLine(root, folder + "level"));
        if (!level) {
            break;
        }
        report.levels.push_back({static_cast<int>(*level), firstLine(root, folder + "type").value_or(""),
                                 sizeInKb(firstLine(root, folder + "size").value_or(""))});
    }
    if (!report.levels.empty()) {
        report.source = "sysfs";
        return report;
    }
    report.levels = cpuidCacheLevels(cpuid);
    if (!report.levels.empty()) {
        report.source = "cpuid";
    }
    return report;
}

Fingerprint fingerprintFromFiles(const std::string& root, const CpuidReader& cpuid)
{
    Fingerprint f;
    const std::string cpuinfo = fileText(root, "/proc/cpuinfo").value_or("");
    f.processorName = cpuinfoField(cpuinfo, "model name");
    f.microcode = cpuinfoField(cpuinfo, "microcode");
    addTopology(f, root);
    const std::optional<std::vector<int>> nodes = cpuList(firstLine(root, "/sys/devices/system/node/online"));
    if (nodes) {
        f.numaNodes = static_cast<int>(nodes->size());
    }
    const CacheReport caches = cachesFromFiles(root, -1, cpuid);
    if (!caches.source.empty()) {
        f.cacheSource = caches.source;
        f.caches = caches.levels;
    }
    const std::optional<std::string> meminfo = fileText(root, "/proc/meminfo");
    if (meminfo) {
        f.memoryTotalKb = meminfoKb(*meminfo, "MemTotal");
        f.memoryAvailableKb = meminfoKb(*meminfo, "MemAvailable");
        f.swapTotalKb = meminfoKb(*meminfo, "SwapTotal");
        f.swapFreeKb = meminfoKb(*meminfo, "SwapFree");
    }
    f.osName = osReleaseName(fileText(root, "/etc/os-release"));
    f.system = firstLine(root, "/proc/sys/kernel/ostype");
    f.kernel = firstLine(root, "/proc/sys/kernel/osrelease");
    addPower(f, root);
    f.transparentHugePages = bracketedChoice(firstLine(root, "/sys/kernel/mm/transparent_hugepage/enabled"));
    f.loadAtStart = loadAverageFromFiles(root);
    addCpuidFacts(f, cpuid);
    return f;
}

Topology topologyFromFiles(const std::string& root)
{
    Topology topology;
    const std::optional<std::vector<int>> online = cpuList(firstLine(root, cpuFolder + "online"));
    if (!online) {
        return topology;
    }
    std::map<int, int> nodeOfCore;
    const std::string nodeFolder = "/sys/devices/system/node/";
    for (int node : cpuList(firstLine(root, nodeFolder + "online")).value_or(std::vector<int>())) {
        const std::string list = nodeFolder + "node" + std::to_string(node) + "/cpulist";
        for (int core : cpuList(firstLine(root, list)).value_or(std::vector<int>())) {
            nodeOfCore[core] = node;
        }
    }
    for (int core : *online) {
        const std::string folder = cpuFolder + "cpu" + std::to_string(core) + "/topology/";
        CorePlace place;
        place.core = core;
        place.package = static_cast<int>(wholeNumber(firstLine(root, folder + "physical_package_id")).value_or(-1));
        place.physicalCore = static_cast<int>(wholeNumber(firstLine(root, folder + "core_id")).value_or(-1));
        const auto node = nodeOfCore.find(core);
        place.node = node != nodeOfCore.end() ? node->second : -1;
        topology.cores.push_back(place);
    }
    return topology;
}

namespace {

// The path of this process's group in the v2 hierarchy ("0::/path"), or in
// the v1 hierarchy of a controller ("4:memory:/path", "3:cpu,cpuset:/path").
std::optional<std::string> cgroupPath(const std::string& root, const std::string& controller)
{
    std::istringstream lines(fileText(root, "/proc/self/cgroup").value_or(""));
    std::string line;
    while (std::getline(lines, line)) {
        const size_t first = line.find(':');
        const size_t second = first == std::string::npos ? std::string::npos : line.find(':', first + 1);
        if (second == std::string::npos) {
            continue;
        }
        const std::string controllers = "," + line.substr(first + 1, second - first - 1) + ",";
        if (controller.empty() ? controllers == ",," : controllers.find("," + controller + ",") != std::string::npos) {
            return line.substr(second + 1);
        }
    }
    return std::nullopt;
}

// The folder of a group and those of its parents up to the hierarchy's root.
std::vector<std::string> groupAndParents(const std::string& mount, std::string path)
{
    std::vector<std::string> folders;
    while (!path.empty() && path.back() == '/') {
        path.pop_back();
    }
    for (;;) {
        folders.push_back(mount + path + "/");
        const size_t slash = path.rfind('/');
        if (slash == std::string::npos) {
            break;
        }
        path.erase(slash);
    }
    return folders;
}

} // namespace

std::optional<long long> cgroupMemoryLimitKb(const std::string& root)
{
    // v1 writes "no limit" as a count of bytes near the largest there is.
    constexpr long long noLimitV1 = 1LL << 60;
    std::optional<long long> lowest;
    const auto take = [&](const std::optional<long long>& bytes) {
        if (bytes && *bytes >= 0 && *bytes < noLimitV1 && (!lowest || *bytes / 1024 < *lowest)) {
            lowest = *bytes / 1024;
        }
    };
    if (const std::optional<std::string> path = cgroupPath(root, "")) {
        for (const std::string& folder : groupAndParents("/sys/fs/cgroup", *path)) {
            take(wholeNumber(firstLine(root, folder + "memory.max"))); // "max": no number, no limit
        }
    }
    if (const std::optional<std::string> path = cgroupPath(root, "memory")) {
        for (const std::string& folder : groupAndParents("/sys/fs/cgroup/memory", *path)) {
            take(wholeNumber(firstLine(root, folder + "memory.limit_in_bytes")));
        }
    }
    return lowest;
}

std::optional<std::vector<int>> cgroupCpus(const std::string& root)
{
    // The effective set already holds what the parents allow.
    if (const std::optional<std::string> path = cgroupPath(root, "")) {
        if (auto cpus = cpuList(firstLine(root, groupAndParents("/sys/fs/cgroup", *path)[0] + "cpuset.cpus.effective"))) {
            return cpus;
        }
    }
    if (const std::optional<std::string> path = cgroupPath(root, "cpuset")) {
        return cpuList(firstLine(root, groupAndParents("/sys/fs/cgroup/cpuset", *path)[0] + "cpuset.effective_cpus"));
    }
    return std::nullopt;
}

std::optional<LoadAverage> loadAverageFromFiles(const std::string& root)
{
    const std::optional<std::string> text = firstLine(root, "/proc/loadavg");
    if (!text) {
        return std::nullopt;
    }
    LoadAverage load;
    std::istringstream numbers(*text);
    if (!(numbers >> load.oneMinute >> load.fiveMinutes >> load.fifteenMinutes)) {
        return std::nullopt;
    }
    return load;
}

std::optional<CpuTicks> cpuTicksFromFiles(const std::string& root)
{
    const std::optional<std::string> text = firstLine(root, "/proc/stat");
    if (!text) {
        return std::nullopt;
    }
    std::istringstream columns(*text);
    std::string label;
    unsigned long long values[8] = {};
    if (!(columns >> label) || label != "cpu") {
        return std::nullopt;
    }
    CpuTicks ticks;
    for (unsigned long long& value : values) {
        if (!(columns >> value)) {
            return std::nullopt;
        }
        ticks.total += value;
    }
    ticks.steal = values[7];
    return ticks;
}

std::vector<ProcessCpu> processesFromFiles(const std::string& root, double ticksPerSecond)
{
    std::vector<ProcessCpu> processes;
    std::error_code problem;
    for (const fs::directory_entry& entry : fs::directory_iterator(root + "/proc", problem)) {
        const std::string pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        // "1234 (name with (parens)) R 1 ...": the name ends at the last ')'.
        const std::optional<std::string> stat = firstLine(root, "/proc/" + pid + "/stat");
        const std::string::size_type open = stat ? stat->find('(') : std::string::npos;
        const std::string::size_type close = stat ? stat->rfind(')') : std::string::npos;
        if (open == std::string::npos || close == std::string::npos || close < open) {
            continue; // ended while listed
        }
        std::istringstream fields(stat->substr(close + 1));
        std::string state;
        long parent = 0;
        long long skipped = 0;
        unsigned long long user = 0, system = 0, start = 0;
        fields >> state >> parent;
        for (int field = 5; field <= 13; ++field) {
            fields >> skipped;
        }
        fields >> user >> system;
        for (int field = 16; field <= 21; ++field) {
            fields >> skipped;
        }
        fields >> start;
        if (!fields) {
            continue;
        }
        ProcessCpu process;
        process.pid = std::atol(pid.c_str());
        process.parentPid = parent;
        process.name = stat->substr(open + 1, close - open - 1);
        process.startTicks = start;
        process.cpuSeconds = static_cast<double>(user + system) / ticksPerSecond;
        processes.push_back(process);
    }
    return processes;
}

} // namespace host_tool
