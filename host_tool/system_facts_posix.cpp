#include "system_facts.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sys/types.h>
#include <unistd.h>

namespace host_tool {

namespace {

std::string firstLineOf(const std::string& path)
{
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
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

} // namespace

std::vector<CacheLevel> cacheLevels(int core)
{
    std::vector<CacheLevel> levels;
    const std::string base = "/sys/devices/system/cpu/cpu" + std::to_string(core < 0 ? 0 : core) + "/cache/index";
    for (int index = 0;; ++index) {
        const std::string directory = base + std::to_string(index) + "/";
        const std::string level = firstLineOf(directory + "level");
        if (level.empty()) {
            break;
        }
        CacheLevel cache;
        cache.level = std::atoi(level.c_str());
        cache.type = firstLineOf(directory + "type");
        cache.kb = sizeInKb(firstLineOf(directory + "size"));
        levels.push_back(cache);
    }
    return levels;
}

std::string hostName()
{
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name - 1) != 0) {
        return std::string();
    }
    return name;
}

unsigned long thisProcessId()
{
    return static_cast<unsigned long>(getpid());
}

std::string findProgramInPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string directories = path != nullptr ? path : "";
    std::string::size_type start = 0;
    while (start <= directories.size()) {
        std::string::size_type end = directories.find(':', start);
        if (end == std::string::npos) {
            end = directories.size();
        }
        const std::string directory = end > start ? directories.substr(start, end - start) : ".";
        const std::string candidate = directory + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        start = end + 1;
    }
    return std::string();
}

} // namespace host_tool
