#pragma once
// Which instruction sets this processor can run, as the module itself
// decides: it refuses a set it cannot run before it writes anything.
#include "host_tool/model/cases.h"

#include <string>
#include <vector>

namespace host_tool {

// Starts the module once per set with a report path it cannot create: a
// refused set ends with exit code 0 and no file, an accepted one reaches
// preparation and fails there with exit code 1, before any measurement.
// folder: a scratch folder for these starts. False with a message when the
// module answers neither way.
bool probeSets(const std::string& modulePath, const std::string& marker, const std::string& folder,
               std::vector<InstructionSet>& accepted, std::string& error);

} // namespace host_tool
