#include "host_tool/analysis/health_check.h"

#include "host_tool/base/number_format.h"
#include "host_tool/export/case_identity.h"
#include "host_tool/export/json_or_null.h"

#include <algorithm>
#include <cstdio>

using json = nlohmann::ordered_json;

namespace host_tool {

const char* caseVerdictName(CaseVerdict verdict)
{
    switch (verdict) {
    case CaseVerdict::Within: return "within";
    case CaseVerdict::Below: return "below";
    case CaseVerdict::Above: return "above";
    case CaseVerdict::Missing: return "missing";
    }
    return "?";
}

const char* healthStateName(HealthState state)
{
    switch (state) {
    case HealthState::Healthy: return "healthy";
    case HealthState::Unhealthy: return "unhealthy";
    case HealthState::UnknownKind: return "unknown-kind";
    case HealthState::Failed: return "failed";
    case HealthState::Missing: return "missing";
    case HealthState::Unreadable: return "unreadable";
    }
    return "?";
}

namespace {

CheckedCase checkedCaseOf(const ReferenceCase& reference, const ResultsFile& results)
{
    CheckedCase checked{reference, std::nullopt, CaseVerdict::Missing};
    for (const CaseSummary& summary : results.cases) {
        if (sameCase(summary.spec, reference.spec)) {
            checked.median = summary.median;
        }
    }
    if (checked.median) {
        checked.verdict = *checked.median < bandLow(reference)    ? CaseVerdict::Below
                          : *checked.median > bandHigh(reference) ? CaseVerdict::Above
                                                                  : CaseVerdict::Within;
    }
    return checked;
}

std::optional<double> ratioOf(const CheckedCase& checked)
{
    if (!checked.median || checked.reference.value <= 0) {
        return std::nullopt;
    }
    return *checked.median / checked.reference.value;
}

} // namespace

HealthCheck checkMachines(const Reference& reference, const std::string& referencePath,
                          const std::vector<FleetMachine>& machines, const std::string& givenKind)
{
    HealthCheck check;
    check.referencePath = referencePath;
    for (const FleetMachine& machine : machines) {
        CheckedMachine checked{machine, kindOf(machine, givenKind), HealthState::Healthy, "", {}};
        const auto kind = std::find_if(reference.kinds.begin(), reference.kinds.end(), [&](const ReferenceKind& k) {
            return checked.kind && k.kind == *checked.kind;
        });
        if (machine.state != MachineState::Ok) {
            checked.state = machine.state == MachineState::Failed    ? HealthState::Failed
                            : machine.state == MachineState::Missing ? HealthState::Missing
                                                                     : HealthState::Unreadable;
            checked.why = machine.problem;
        } else if (!checked.kind) {
            checked.state = HealthState::UnknownKind;
            checked.why = "its fingerprint names no processor and core count (give --kind)";
        } else if (kind == reference.kinds.end()) {
            checked.state = HealthState::UnknownKind;
            checked.why = "no reference for " + *checked.kind;
        } else {
            for (const ReferenceCase& referenceCase : kind->cases) {
                checked.cases.push_back(checkedCaseOf(referenceCase, machine.results));
                const CheckedCase& last = checked.cases.back();
                if (last.verdict != CaseVerdict::Within) {
                    checked.state = HealthState::Unhealthy;
                    const std::optional<double> ratio = ratioOf(last);
                    // Above the band is the slow side of a latency: said in words.
                    const std::string pace = !lowerIsBetter(referenceCase.spec.test) || last.verdict == CaseVerdict::Missing
                                                 ? ""
                                             : last.verdict == CaseVerdict::Above ? ", slower"
                                                                                  : ", faster";
                    checked.why += std::string(checked.why.empty() ? "" : "; ") + caseName(referenceCase.spec) + " "
                                   + caseVerdictName(last.verdict) + (ratio ? " (" + fixed(*ratio, 3) + pace + ")" : "");
                }
            }
            if (checked.state == HealthState::Healthy) {
                checked.why = *checked.kind;
            }
        }
        check.machines.push_back(checked);
    }
    return check;
}

bool checkPassed(const HealthCheck& check)
{
    return std::all_of(check.machines.begin(), check.machines.end(),
                       [](const CheckedMachine& machine) { return machine.state == HealthState::Healthy; });
}

std::string checkTable(const HealthCheck& check)
{
    char line[512];
    std::snprintf(line, sizeof line,
                  "%zu machines against %s; ratio: a machine's median over the reference's value; band: the value "
                  "+/- its band per cent\n\n",
                  check.machines.size(), check.referencePath.c_str());
    std::string table = line;
    std::snprintf(line, sizeof line, "%-20s %-17s %-8s %10s %10s %10s %10s %7s  %s\n", "machine", "case", "unit",
                  "median", "reference", "low", "high", "ratio", "verdict");
    table += line;
    for (const CheckedMachine& machine : check.machines) {
        for (const CheckedCase& c : machine.cases) {
            std::snprintf(line, sizeof line, "%-20s %-17s %-8s %10s %10s %10s %10s %7s  %s\n",
                          machine.machine.label.c_str(), caseName(c.reference.spec).c_str(),
                          unitName(c.reference.spec.test), fixedOrDash(c.median, 1).c_str(),
                          fixed(c.reference.value, 1).c_str(), fixed(bandLow(c.reference), 1).c_str(),
                          fixed(bandHigh(c.reference), 1).c_str(), fixedOrDash(ratioOf(c), 3).c_str(),
                          caseVerdictName(c.verdict));
            table += line;
        }
    }
    table += "\n";
    std::snprintf(line, sizeof line, "%-20s %-12s  %s\n", "machine", "state", "kind, or why");
    table += line;
    for (const CheckedMachine& machine : check.machines) {
        std::snprintf(line, sizeof line, "%-20s %-12s  %s\n", machine.machine.label.c_str(),
                      healthStateName(machine.state), machine.why.c_str());
        table += line;
    }
    return table;
}

json checkToJson(const HealthCheck& check)
{
    json machines = json::array();
    for (const CheckedMachine& machine : check.machines) {
        json cases = json::array();
        for (const CheckedCase& c : machine.cases) {
            json entry = caseIdentityJson(c.reference.spec);
            entry.update(json{{"unit", unitName(c.reference.spec.test)},
                              {"median", orNull(c.median)},
                              {"value", c.reference.value},
                              {"bandPercent", c.reference.bandPercent},
                              {"low", bandLow(c.reference)},
                              {"high", bandHigh(c.reference)},
                              {"ratio", orNull(ratioOf(c))},
                              {"verdict", caseVerdictName(c.verdict)}});
            cases.push_back(entry);
        }
        machines.push_back({{"label", machine.machine.label},
                            {"path", machine.machine.path},
                            {"host", machine.machine.results.host},
                            {"kind", orNull(machine.kind)},
                            {"state", healthStateName(machine.state)},
                            {"why", machine.state == HealthState::Healthy ? "" : machine.why},
                            {"cases", cases}});
    }
    return {{"format", "tarne_host check"},
            {"version", 1},
            {"reference", check.referencePath},
            {"passed", checkPassed(check)},
            {"machines", machines}};
}

} // namespace host_tool
