#include "host_tool/machine/system_facts.h"


#include <windows.h>
#include <io.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace host_tool {

namespace {

const char* cacheTypeName(PROCESSOR_CACHE_TYPE type)
{
    switch (type) {
    case CacheData: return "Data";
    case CacheInstruction: return "Instruction";
    case CacheUnified: return "Unified";
    default: return "Trace";
    }
}

// The logical cores of processor group 0 (the only one a 32-bit process
// runs on) that a mask names.
std::vector<int> coresOfMask(KAFFINITY mask)
{
    std::vector<int> cores;
    for (int core = 0; core < static_cast<int>(8 * sizeof mask); ++core) {
        if ((mask >> core) & 1) {
            cores.push_back(core);
        }
    }
    return cores;
}

} // namespace

Topology machineTopology()
{
    Topology topology;
    DWORD bytes = 0;
    GetLogicalProcessorInformationEx(RelationAll, nullptr, &bytes);
    std::vector<unsigned char> buffer(bytes);
    if (bytes == 0
        || !GetLogicalProcessorInformationEx(
            RelationAll, reinterpret_cast<SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX*>(buffer.data()), &bytes)) {
        return topology;
    }
    DWORD_PTR allowed = 0;
    DWORD_PTR system = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &allowed, &system)) {
        allowed = ~static_cast<DWORD_PTR>(0);
    }
    std::vector<CorePlace> places(8 * sizeof(KAFFINITY));
    for (size_t core = 0; core < places.size(); ++core) {
        places[core].core = static_cast<int>(core);
    }
    int physicalCores = 0;
    int packages = 0;
    for (DWORD offset = 0; offset < bytes;) {
        const auto* entry = reinterpret_cast<const SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX*>(buffer.data() + offset);
        if (entry->Relationship == RelationProcessorCore || entry->Relationship == RelationProcessorPackage) {
            const PROCESSOR_RELATIONSHIP& processor = entry->Processor;
            const bool core = entry->Relationship == RelationProcessorCore;
            const int number = core ? physicalCores++ : packages++;
            for (WORD group = 0; group < processor.GroupCount; ++group) {
                if (processor.GroupMask[group].Group != 0) {
                    continue;
                }
                for (int logical : coresOfMask(processor.GroupMask[group].Mask)) {
                    (core ? places[logical].physicalCore : places[logical].package) = number;
                }
            }
        } else if (entry->Relationship == RelationNumaNode && entry->NumaNode.GroupMask.Group == 0) {
            for (int logical : coresOfMask(entry->NumaNode.GroupMask.Mask)) {
                places[logical].node = static_cast<int>(entry->NumaNode.NodeNumber);
            }
        }
        offset += entry->Size;
    }
    for (const CorePlace& place : places) {
        if (place.physicalCore >= 0 && ((allowed >> place.core) & 1) != 0) {
            topology.cores.push_back(place);
        }
    }
    return topology;
}

std::vector<CacheLevel> cacheLevels(int core)
{
    std::vector<CacheLevel> levels;
    DWORD bytes = 0;
    GetLogicalProcessorInformation(nullptr, &bytes);
    if (bytes == 0) {
        return levels;
    }
    std::vector<SYSTEM_LOGICAL_PROCESSOR_INFORMATION> entries(bytes / sizeof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION));
    if (!GetLogicalProcessorInformation(entries.data(), &bytes)) {
        return levels;
    }
    const ULONG_PTR coreMask = static_cast<ULONG_PTR>(1) << (core < 0 ? 0 : core);
    for (const SYSTEM_LOGICAL_PROCESSOR_INFORMATION& entry : entries) {
        if (entry.Relationship == RelationCache && (entry.ProcessorMask & coreMask) != 0) {
            CacheLevel cache;
            cache.level = entry.Cache.Level;
            cache.type = cacheTypeName(entry.Cache.Type);
            cache.kb = entry.Cache.Size / 1024;
            levels.push_back(cache);
        }
    }
    return levels;
}

std::string hostName()
{
    char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD length = sizeof name;
    return GetComputerNameA(name, &length) ? std::string(name, length) : std::string();
}

std::tm utcCalendar(std::time_t moment)
{
    std::tm utc{};
    gmtime_s(&utc, &moment);
    return utc;
}

bool isTerminal(std::FILE* stream)
{
    return _isatty(_fileno(stream)) != 0;
}

// A job object's memory limits bind a process in it as a control group's
// memory.max does on Linux: the limit of each process in the job (the
// module's copies are in it too) and that of the job as a whole, the lower
// where both are set.
std::optional<long long> memoryLimitKb()
{
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    // The null handle names this process's job; outside any job the query fails.
    if (!QueryInformationJobObject(nullptr, JobObjectExtendedLimitInformation, &limits, sizeof limits, nullptr)) {
        return std::nullopt;
    }
    const DWORD flags = limits.BasicLimitInformation.LimitFlags;
    std::optional<long long> limitKb;
    if ((flags & JOB_OBJECT_LIMIT_PROCESS_MEMORY) != 0) {
        limitKb = static_cast<long long>(limits.ProcessMemoryLimit / 1024);
    }
    if ((flags & JOB_OBJECT_LIMIT_JOB_MEMORY) != 0) {
        const long long jobKb = static_cast<long long>(limits.JobMemoryLimit / 1024);
        limitKb = limitKb ? std::min(*limitKb, jobKb) : jobKb;
    }
    return limitKb;
}

std::vector<ProcessCpu> processCpuTimes()
{
    return std::vector<ProcessCpu>();
}

unsigned long thisProcessId()
{
    return GetCurrentProcessId();
}

std::string findProgramInPath(const std::string& name)
{
    char found[MAX_PATH];
    const DWORD length = SearchPathA(nullptr, name.c_str(), ".exe", MAX_PATH, found, nullptr);
    return length > 0 && length < MAX_PATH ? std::string(found, length) : std::string();
}

} // namespace host_tool
