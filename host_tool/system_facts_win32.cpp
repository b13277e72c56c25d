#include "system_facts.h"

#include <windows.h>

#include <cstdlib>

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

} // namespace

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
