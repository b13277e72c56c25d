#include "host_tool/machine/system_facts.h"

#include "host_tool/machine/linux_files.h"

#include <algorithm>
#include <climits>
#include <sched.h>
#include <cstdlib>
#include <ctime>
#include <sys/types.h>
#include <unistd.h>

namespace host_tool {

std::vector<CacheLevel> cacheLevels(int core)
{
    return cachesFromFiles("/", core, processorCpuid).levels;
}

Topology machineTopology()
{
    Topology topology = topologyFromFiles("/");
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        topology.cores.erase(std::remove_if(topology.cores.begin(), topology.cores.end(),
                                            [&](const CorePlace& place) {
                                                return place.core >= CPU_SETSIZE || !CPU_ISSET(place.core, &allowed);
                                            }),
                             topology.cores.end());
    }
    // A container's cpuset, where the affinity was set wider by hand.
    if (const std::optional<std::vector<int>> allowedByGroup = cgroupCpus("/")) {
        topology.cores.erase(std::remove_if(topology.cores.begin(), topology.cores.end(),
                                            [&](const CorePlace& place) {
                                                return std::find(allowedByGroup->begin(), allowedByGroup->end(),
                                                                 place.core) == allowedByGroup->end();
                                            }),
                             topology.cores.end());
    }
    return topology;
}

std::optional<long long> memoryLimitKb()
{
    return cgroupMemoryLimitKb("/");
}

std::vector<ProcessCpu> processCpuTimes()
{
    return processesFromFiles("/", static_cast<double>(sysconf(_SC_CLK_TCK)));
}

std::string hostName()
{
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name - 1) != 0) {
        return std::string();
    }
    return name;
}

std::tm utcCalendar(std::time_t moment)
{
    std::tm utc{};
    gmtime_r(&moment, &utc);
    return utc;
}

bool isTerminal(std::FILE* stream)
{
    return isatty(fileno(stream)) != 0;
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
