#pragma once
// The results as a table for people, with its units and the sweep's times.
#include "host_tool/sweep/sweep.h"

#include <string>

namespace host_tool {

std::string sweepTable(const SweepResult& sweep, const RunSettings& settings);

} // namespace host_tool
