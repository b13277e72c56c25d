#include "host_tool/machine/fingerprint.h"

#include "host_tool/machine/linux_files.h"

namespace host_tool {

Fingerprint machineFingerprint()
{
    return fingerprintFromFiles("/", processorCpuid);
}

std::optional<LoadAverage> currentLoadAverage()
{
    return loadAverageFromFiles("/");
}

std::optional<CpuTicks> currentCpuTicks(std::string& why)
{
    const std::optional<CpuTicks> ticks = cpuTicksFromFiles("/");
    why = ticks ? "" : "/proc/stat holds no cpu line with a steal column";
    return ticks;
}

} // namespace host_tool
