#pragma once
// Each machine held to the reference of its kind: per case of the reference
// its median within, below or above the band, or missing; a machine whose
// kind the reference lacks, or whose file failed, is named and not passed.
#include "host_tool/analysis/reference.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace host_tool {

enum class CaseVerdict { Within, Below, Above, Missing };
enum class HealthState { Healthy, Unhealthy, UnknownKind, Failed, Missing, Unreadable };

const char* caseVerdictName(CaseVerdict verdict);
const char* healthStateName(HealthState state);

struct CheckedCase {
    ReferenceCase reference;
    std::optional<double> median; // the machine's; none when its file lacks the case or its figure
    CaseVerdict verdict = CaseVerdict::Missing;
};

struct CheckedMachine {
    FleetMachine machine;
    std::optional<std::string> kind;
    HealthState state = HealthState::Healthy;
    std::string why; // what is outside, or why the machine was not judged
    std::vector<CheckedCase> cases;
};

struct HealthCheck {
    std::string referencePath;
    std::vector<CheckedMachine> machines;
};

// Judges each machine against the reference of its kind (givenKind, when not
// empty, is every machine's kind).
HealthCheck checkMachines(const Reference& reference, const std::string& referencePath,
                          const std::vector<FleetMachine>& machines, const std::string& givenKind);

// True when every machine is healthy.
bool checkPassed(const HealthCheck& check);

std::string checkTable(const HealthCheck& check);
nlohmann::ordered_json checkToJson(const HealthCheck& check);

} // namespace host_tool
