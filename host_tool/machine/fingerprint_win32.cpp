#include "host_tool/machine/fingerprint.h"

#include <windows.h>

#include <cstdio>

namespace host_tool {

namespace {

int bitsSet(ULONG_PTR mask)
{
    int count = 0;
    for (; mask != 0; mask &= mask - 1) {
        ++count;
    }
    return count;
}

void addTopology(Fingerprint& f)
{
    DWORD bytes = 0;
    GetLogicalProcessorInformation(nullptr, &bytes);
    std::vector<SYSTEM_LOGICAL_PROCESSOR_INFORMATION> entries(bytes / sizeof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION));
    if (entries.empty() || !GetLogicalProcessorInformation(entries.data(), &bytes)) {
        return;
    }
    int logical = 0, cores = 0, packages = 0, nodes = 0;
    bool smt = false;
    for (const SYSTEM_LOGICAL_PROCESSOR_INFORMATION& entry : entries) {
        switch (entry.Relationship) {
        case RelationProcessorCore:
            ++cores;
            logical += bitsSet(entry.ProcessorMask);
            smt = smt || entry.ProcessorCore.Flags == LTP_PC_SMT;
            break;
        case RelationProcessorPackage: ++packages; break;
        case RelationNumaNode: ++nodes; break;
        default: break;
        }
    }
    if (cores > 0) {
        f.logicalCores = logical;
        f.physicalCores = cores;
        f.smt = smt;
    }
    if (packages > 0) {
        f.packages = packages;
    }
    if (nodes > 0) {
        f.numaNodes = nodes;
    }
}

void addMemory(Fingerprint& f)
{
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (GlobalMemoryStatusEx(&status)) {
        f.memoryTotalKb = static_cast<long long>(status.ullTotalPhys / 1024);
        f.memoryAvailableKb = static_cast<long long>(status.ullAvailPhys / 1024);
    }
}

// RtlGetVersion, unlike GetVersionEx, tells the true version to a program
// without a compatibility manifest.
void addOs(Fingerprint& f)
{
    using RtlGetVersionFunction = LONG(WINAPI*)(RTL_OSVERSIONINFOW*);
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    const auto rtlGetVersion = ntdll != nullptr ? reinterpret_cast<RtlGetVersionFunction>(
                                                      reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")))
                                                : nullptr;
    RTL_OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof version;
    if (rtlGetVersion != nullptr && rtlGetVersion(&version) == 0) {
        f.system = "Windows";
        f.kernel = std::to_string(version.dwMajorVersion) + "." + std::to_string(version.dwMinorVersion) + "."
                   + std::to_string(version.dwBuildNumber);
    }
}

// The active power scheme by name where it is one of the three Windows
// ships, else its GUID. powrprof.dll is looked up at run time, so that a
// system without it still starts the program.
void addPowerScheme(Fingerprint& f)
{
    using GetActiveSchemeFunction = DWORD(WINAPI*)(HKEY, GUID**);
    const HMODULE powrprof = LoadLibraryA("powrprof.dll");
    if (powrprof == nullptr) {
        return;
    }
    const auto getActiveScheme = reinterpret_cast<GetActiveSchemeFunction>(
        reinterpret_cast<void*>(GetProcAddress(powrprof, "PowerGetActiveScheme")));
    GUID* scheme = nullptr;
    if (getActiveScheme != nullptr && getActiveScheme(nullptr, &scheme) == ERROR_SUCCESS && scheme != nullptr) {
        char text[40];
        std::snprintf(text, sizeof text, "%08lx-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                      static_cast<unsigned long>(scheme->Data1), scheme->Data2, scheme->Data3, scheme->Data4[0],
                      scheme->Data4[1], scheme->Data4[2], scheme->Data4[3], scheme->Data4[4], scheme->Data4[5],
                      scheme->Data4[6], scheme->Data4[7]);
        const std::string guid = text;
        f.powerScheme = guid == "381b4222-f694-41f0-9685-ff5bb260df2e"   ? "balanced"
                        : guid == "8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c" ? "high performance"
                        : guid == "a1841308-3541-4fab-bc81-f71556f20b4a" ? "power saver"
                                                                         : guid;
        LocalFree(scheme);
    }
    FreeLibrary(powrprof);
}

} // namespace

Fingerprint machineFingerprint()
{
    Fingerprint f;
    addTopology(f);
    f.caches = cacheLevels(-1);
    if (!f.caches.empty()) {
        f.cacheSource = "windows";
    }
    addMemory(f);
    addOs(f);
    addPowerScheme(f);
    addCpuidFacts(f, processorCpuid);
    return f;
}

std::optional<LoadAverage> currentLoadAverage()
{
    return std::nullopt;
}

std::optional<CpuTicks> currentCpuTicks(std::string& why)
{
    why = "Windows does not count steal time";
    return std::nullopt;
}

} // namespace host_tool
