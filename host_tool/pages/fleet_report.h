#pragma once
// The report of a fleet: how many machines are in each state, the machines
// that need a look with the facts that set them apart, per case a strip of
// every machine's figure with the slow and failed ones named, the cases'
// medians and, folded away, every machine's ratio in every case.
#include "host_tool/analysis/fleet.h"
#include "host_tool/pages/report_page.h"

#include <string>
#include <vector>

namespace host_tool {

// "state-ok", "state-slow", "state-failed", "state-missing", "state-unreadable".
std::string stateClass(MachineState state);

std::vector<ReportSection> fleetSections(const Fleet& fleet);

} // namespace host_tool
