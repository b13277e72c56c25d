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

} // namespace host_tool
