#pragma once
// Many machines' result files side by side: per case the fleet's median and
// each machine's ratio to it; the machines below the threshold flagged with
// what their fingerprints show that differs from the fleet's majority, and
// the machines whose sweep failed or whose file could not be read listed.
#include "host_tool/export/results_json.h"

#include <optional>
#include <string>
#include <vector>

namespace host_tool {

enum class MachineState { Ok, Flagged, Failed, Missing, Unreadable };

const char* machineStateName(MachineState state);

struct FleetMachine {
    std::string label; // from its file's path: unique in the fleet
    std::string path;
    MachineState state = MachineState::Ok;
    std::string problem; // why, for a failed, missing or unreadable machine
    ResultsFile results;
    std::vector<std::string> reasons; // a flagged machine's fingerprint facts that differ from the majority
};

struct FleetCase {
    CaseSpec spec;
    std::optional<double> median;             // of the medians of the machines that count
    int machines = 0;                         // machines that count with a figure of this case
    // Per machine: its median over the fleet's, or for a test whose figure
    // is better lower (LAT) the fleet's over its own: below 1 is slower.
    std::vector<std::optional<double>> ratio;
};

struct Fleet {
    double thresholdPercent = 10;
    std::vector<FleetMachine> machines;
    std::vector<FleetCase> cases;
    std::vector<std::string> builds; // the different builds the readable files name
};

// The result files the arguments name: files as given (missing ones too) and
// every *.json below a folder, in name order.
std::vector<std::string> fleetFiles(const std::vector<std::string>& arguments);

// Reads every file: each machine labelled from its path, and Ok, Failed (its
// sweep failed or was stopped), Missing or Unreadable.
std::vector<FleetMachine> readMachines(const std::vector<std::string>& paths);

// Reads every file and judges the fleet. A machine counts towards the
// medians unless its sweep failed or was stopped, or its file is missing or
// unreadable; it is flagged when one of its cases falls below
// 1 - thresholdPercent/100 of the fleet's median.
Fleet assessFleet(const std::vector<std::string>& paths, double thresholdPercent);

// True when a machine is flagged, failed, missing or unreadable.
bool fleetUnhealthy(const Fleet& fleet);

std::string fleetTable(const Fleet& fleet);
nlohmann::ordered_json fleetToJson(const Fleet& fleet);
std::string fleetToCsv(const Fleet& fleet);

} // namespace host_tool
