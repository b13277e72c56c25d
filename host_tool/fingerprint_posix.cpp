#include "fingerprint.h"

#include "linux_files.h"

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
