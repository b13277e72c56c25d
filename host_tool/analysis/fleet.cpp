#include "host_tool/analysis/fleet.h"

#include "host_tool/analysis/machine_facts.h"
#include "host_tool/base/number_format.h"
#include "host_tool/export/case_identity.h"
#include "host_tool/export/json_or_null.h"
#include "host_tool/stats/aggregate.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace host_tool {

namespace {

// The facts that tell why a machine is slow.
const char* const telling[] = {"processor", "memory", "governor", "boost", "kernel", "hypervisor"};

// Labels from the paths: the file names without ".json"; where those repeat
// (results/<host>/results.json), the folder names; where those repeat too,
// the paths.
std::vector<std::string> labelsOf(const std::vector<std::string>& paths)
{
    const auto unique = [](const std::vector<std::string>& labels) {
        std::vector<std::string> sorted = labels;
        std::sort(sorted.begin(), sorted.end());
        return std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
    };
    std::vector<std::string> stems;
    std::vector<std::string> folders;
    for (const std::string& path : paths) {
        stems.push_back(fs::path(path).stem().string());
        folders.push_back(fs::path(path).parent_path().filename().string());
    }
    if (unique(stems)) {
        return stems;
    }
    if (unique(folders)) {
        return folders;
    }
    return paths;
}

// What of the machine's facts differs from the value most machines that
// count share: "governor powersave (fleet: performance)".
std::vector<std::string> differingFromMajority(const FleetMachine& machine, const std::vector<FleetMachine>& machines)
{
    std::vector<std::string> reasons;
    for (const char* fact : telling) {
        std::map<std::string, int> counts;
        for (const FleetMachine& other : machines) {
            if (other.state == MachineState::Ok || other.state == MachineState::Flagged) {
                if (const std::optional<std::string> value = machineFact(other.results, fact)) {
                    ++counts[*value];
                }
            }
        }
        const std::optional<std::string> own = machineFact(machine.results, fact);
        if (counts.empty() || !own) {
            continue;
        }
        const auto majority = std::max_element(counts.begin(), counts.end(),
                                               [](const auto& a, const auto& b) { return a.second < b.second; });
        if (*own != majority->first) {
            reasons.push_back(std::string(fact) + " " + *own + " (fleet: " + majority->first + ")");
        }
    }
    return reasons;
}

bool counts(const FleetMachine& machine)
{
    return machine.state == MachineState::Ok || machine.state == MachineState::Flagged;
}

} // namespace

const char* machineStateName(MachineState state)
{
    switch (state) {
    case MachineState::Ok: return "ok";
    case MachineState::Flagged: return "slow";
    case MachineState::Failed: return "failed";
    case MachineState::Missing: return "missing";
    case MachineState::Unreadable: return "unreadable";
    }
    return "?";
}

std::vector<std::string> fleetFiles(const std::vector<std::string>& arguments)
{
    std::vector<std::string> paths;
    for (const std::string& argument : arguments) {
        std::error_code error;
        if (!fs::is_directory(argument, error)) {
            paths.push_back(argument);
            continue;
        }
        std::vector<std::string> found;
        for (fs::recursive_directory_iterator it(argument, error), end; !error && it != end; it.increment(error)) {
            if (it->is_regular_file(error) && it->path().extension() == ".json") {
                found.push_back(it->path().string());
            }
        }
        std::sort(found.begin(), found.end());
        paths.insert(paths.end(), found.begin(), found.end());
    }
    return paths;
}

std::vector<FleetMachine> readMachines(const std::vector<std::string>& paths)
{
    std::vector<FleetMachine> machines;
    const std::vector<std::string> labels = labelsOf(paths);
    for (size_t i = 0; i < paths.size(); ++i) {
        FleetMachine machine;
        machine.label = labels[i];
        machine.path = paths[i];
        std::error_code ignored;
        if (!fs::exists(paths[i], ignored)) {
            machine.state = MachineState::Missing;
            machine.problem = "no file " + paths[i];
        } else if (!loadResultsFile(paths[i], machine.results, machine.problem)) {
            machine.state = MachineState::Unreadable;
        } else if (!unfinishedSweep(machine.results).empty()) {
            machine.state = MachineState::Failed;
            machine.problem = unfinishedSweep(machine.results);
        } else {
            for (const CaseSummary& summary : machine.results.cases) {
                if (summary.failed) {
                    machine.state = MachineState::Failed;
                    machine.problem = "a run of " + caseName(summary.spec) + " failed";
                    break;
                }
            }
        }
        machines.push_back(machine);
    }
    return machines;
}

Fleet assessFleet(const std::vector<std::string>& paths, double thresholdPercent)
{
    Fleet fleet;
    fleet.thresholdPercent = thresholdPercent;
    fleet.machines = readMachines(paths);
    for (const FleetMachine& machine : fleet.machines) {
        if (machine.state != MachineState::Missing && machine.state != MachineState::Unreadable
            && std::find(fleet.builds.begin(), fleet.builds.end(), machine.results.build) == fleet.builds.end()) {
            fleet.builds.push_back(machine.results.build);
        }
    }

    // The cases, in the order the machines' files first name them.
    for (const FleetMachine& machine : fleet.machines) {
        if (!counts(machine)) {
            continue;
        }
        for (const CaseSummary& summary : machine.results.cases) {
            const bool known = std::any_of(fleet.cases.begin(), fleet.cases.end(),
                                           [&](const FleetCase& c) { return sameCase(c.spec, summary.spec); });
            if (!known) {
                fleet.cases.push_back({summary.spec, std::nullopt, 0, {}});
            }
        }
    }
    const double lowest = 1.0 - thresholdPercent / 100.0;
    for (FleetCase& fleetCase : fleet.cases) {
        std::vector<const CaseSummary*> ofMachine(fleet.machines.size(), nullptr);
        std::vector<double> medians;
        for (size_t m = 0; m < fleet.machines.size(); ++m) {
            if (!counts(fleet.machines[m])) {
                continue;
            }
            for (const CaseSummary& summary : fleet.machines[m].results.cases) {
                if (sameCase(summary.spec, fleetCase.spec) && summary.median) {
                    ofMachine[m] = &summary;
                    medians.push_back(*summary.median);
                }
            }
        }
        fleetCase.machines = static_cast<int>(medians.size());
        fleetCase.ratio.assign(fleet.machines.size(), std::nullopt);
        if (medians.empty()) {
            continue;
        }
        const double median = medianOf(medians);
        fleetCase.median = median;
        for (size_t m = 0; m < fleet.machines.size(); ++m) {
            if (ofMachine[m] != nullptr && median > 0) {
                fleetCase.ratio[m] = speedRatio(fleetCase.spec.test, *ofMachine[m]->median / median);
                if (*fleetCase.ratio[m] < lowest) {
                    fleet.machines[m].state = MachineState::Flagged;
                }
            }
        }
    }
    for (FleetMachine& machine : fleet.machines) {
        if (machine.state == MachineState::Flagged) {
            machine.reasons = differingFromMajority(machine, fleet.machines);
        }
    }
    return fleet;
}

bool fleetUnhealthy(const Fleet& fleet)
{
    return std::any_of(fleet.machines.begin(), fleet.machines.end(),
                       [](const FleetMachine& machine) { return machine.state != MachineState::Ok; });
}

std::string fleetTable(const Fleet& fleet)
{
    char line[512];
    std::snprintf(line, sizeof line,
                  "%zu machines; ratio: a machine's median over the fleet's median (of the machines that count); "
                  "for LAT (lower is better) the fleet's median over the machine's; below %.3f counts as slow\n",
                  fleet.machines.size(), 1.0 - fleet.thresholdPercent / 100.0);
    std::string table = line;
    if (fleet.builds.size() > 1) {
        table += "the files come from " + std::to_string(fleet.builds.size()) + " builds of tarne_host:";
        for (const std::string& build : fleet.builds) {
            table += " [" + (build.empty() ? std::string("not named") : build) + "]";
        }
        table += "\n";
    }
    table += "\n";
    std::snprintf(line, sizeof line, "%-17s %-8s %8s %12s %8s  %s\n", "case", "unit", "machines", "fleet median",
                  "lowest", "on");
    table += line;
    for (const FleetCase& fleetCase : fleet.cases) {
        std::optional<double> lowest;
        std::string where = "-";
        for (size_t m = 0; m < fleet.machines.size(); ++m) {
            if (fleetCase.ratio[m] && (!lowest || *fleetCase.ratio[m] < *lowest)) {
                lowest = fleetCase.ratio[m];
                where = fleet.machines[m].label;
            }
        }
        std::snprintf(line, sizeof line, "%-17s %-8s %8d %12s %8s  %s\n", caseName(fleetCase.spec).c_str(),
                      unitName(fleetCase.spec.test), fleetCase.machines, fixedOrDash(fleetCase.median, 1).c_str(),
                      fixedOrDash(lowest, 3).c_str(),
                      where.c_str());
        table += line;
    }
    table += "\n";
    std::snprintf(line, sizeof line, "%-20s %-10s %8s  %s\n", "machine", "state", "lowest", "why");
    table += line;
    for (size_t m = 0; m < fleet.machines.size(); ++m) {
        const FleetMachine& machine = fleet.machines[m];
        std::optional<double> lowest;
        std::string worst;
        for (const FleetCase& fleetCase : fleet.cases) {
            if (fleetCase.ratio[m] && (!lowest || *fleetCase.ratio[m] < *lowest)) {
                lowest = fleetCase.ratio[m];
                worst = caseName(fleetCase.spec);
            }
        }
        std::string why = machine.problem;
        if (machine.state == MachineState::Flagged) {
            why = "lowest in " + worst;
            for (const std::string& reason : machine.reasons) {
                why += "; " + reason;
            }
        }
        std::snprintf(line, sizeof line, "%-20s %-10s %8s  %s", machine.label.c_str(),
                      machineStateName(machine.state), fixedOrDash(lowest, 3).c_str(), why.c_str());
        std::string shown = line;
        shown.erase(shown.find_last_not_of(' ') + 1); // no blanks after an empty "why"
        table += shown + "\n";
    }
    return table;
}

json fleetToJson(const Fleet& fleet)
{
    json machines = json::array();
    for (size_t m = 0; m < fleet.machines.size(); ++m) {
        const FleetMachine& machine = fleet.machines[m];
        json ratios = json::array();
        for (const FleetCase& fleetCase : fleet.cases) {
            if (fleetCase.ratio[m]) {
                ratios.push_back({{"case", caseName(fleetCase.spec)}, {"ratio", *fleetCase.ratio[m]}});
            }
        }
        machines.push_back({{"label", machine.label},
                            {"path", machine.path},
                            {"host", machine.results.host},
                            {"state", machineStateName(machine.state)},
                            {"problem", machine.problem},
                            {"reasons", machine.reasons},
                            {"build", machine.results.build},
                            {"ratios", ratios}});
    }
    json cases = json::array();
    for (const FleetCase& fleetCase : fleet.cases) {
        json entry = caseIdentityJson(fleetCase.spec);
        entry.update(json{{"unit", unitName(fleetCase.spec.test)},
                          {"machines", fleetCase.machines},
                          {"median", orNull(fleetCase.median)}});
        cases.push_back(entry);
    }
    return {{"format", "tarne_host fleet"},
            {"version", 1},
            {"thresholdPercent", fleet.thresholdPercent},
            {"builds", fleet.builds},
            {"cases", cases},
            {"machines", machines}};
}

std::string fleetToCsv(const Fleet& fleet)
{
    std::string csv = std::string("machine,state,") + caseIdentityCsvColumns + ",unit,fleet_median,ratio\n";
    for (size_t m = 0; m < fleet.machines.size(); ++m) {
        const FleetMachine& machine = fleet.machines[m];
        if (!counts(machine)) {
            // No figure of its own counts: one line with its state.
            csv += csvField(machine.label) + "," + machineStateName(machine.state) + ",,,,,,,\n";
            continue;
        }
        for (const FleetCase& fleetCase : fleet.cases) {
            csv += csvField(machine.label) + "," + machineStateName(machine.state) + ","
                   + caseIdentityCsv(fleetCase.spec) + "," + unitName(fleetCase.spec.test) + ","
                   + exactOrEmpty(fleetCase.median) + "," + exactOrEmpty(fleetCase.ratio[m]) + "\n";
        }
    }
    return csv;
}

} // namespace host_tool
