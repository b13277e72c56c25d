#pragma once
// A scratch folder of this process's own under the system's temporary folder.
#include <string>

namespace host_tool {

// Creates a new folder PREFIX-XXXXXXXX there, its name never one that
// already exists: a process ID alone is not unique where PID namespaces (a
// container, a Slurm job, a test runner) share one /tmp, and two sweeps
// would remove each other's runs. Empty, with the system's reason in error,
// when none can be created.
std::string newScratchFolder(const std::string& prefix, std::string& error);

} // namespace host_tool
