#include "host_tool/analysis/reference.h"

#include "host_tool/analysis/machine_facts.h"
#include "host_tool/base/number_format.h"
#include "host_tool/stats/aggregate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace host_tool {

std::optional<std::string> machineKind(const ResultsFile& results)
{
    const std::optional<std::string> processor = machineFact(results, "processor");
    const std::optional<std::string> cores = machineFact(results, "cores");
    if (!processor || processor->empty() || !cores) {
        return std::nullopt;
    }
    return *processor + ", " + *cores + " cores";
}

std::optional<std::string> kindOf(const FleetMachine& machine, const std::string& givenKind)
{
    if (!givenKind.empty()) {
        return givenKind;
    }
    return machineKind(machine.results);
}

double bandLow(const ReferenceCase& reference)
{
    return reference.value * (1.0 - reference.bandPercent / 100.0);
}

double bandHigh(const ReferenceCase& reference)
{
    return reference.value * (1.0 + reference.bandPercent / 100.0);
}

namespace {

// One case of one kind from the medians of its machines' files.
ReferenceCase referenceCaseOf(const CaseSpec& spec, const std::vector<const FleetMachine*>& machines,
                              double floorPercent, double spreadFactor)
{
    ReferenceCase reference;
    reference.spec = spec;
    std::vector<double> medians;
    for (const FleetMachine* machine : machines) {
        for (const CaseSummary& summary : machine->results.cases) {
            if (sameCase(summary.spec, spec) && summary.median) {
                medians.push_back(*summary.median);
                reference.runs += static_cast<int>(summary.figures.size());
            }
        }
    }
    reference.machines = static_cast<int>(medians.size());
    reference.value = medianOf(medians);
    for (double median : medians) {
        if (reference.value > 0) {
            reference.spreadPercent =
                std::max(reference.spreadPercent, std::fabs(median / reference.value - 1.0) * 100.0);
        }
    }
    // At most the value itself either side: a band reaching below 0 would
    // pass every figure.
    reference.bandPercent = std::min(100.0, std::max(floorPercent, reference.spreadPercent * spreadFactor));
    return reference;
}

} // namespace

Reference buildReference(const std::vector<FleetMachine>& machines, const std::string& givenKind,
                         double floorPercent, double spreadFactor, std::vector<std::string>& leftOut)
{
    Reference reference;
    reference.floorPercent = floorPercent;
    reference.spreadFactor = spreadFactor;
    std::vector<std::vector<const FleetMachine*>> ofKind;
    for (const FleetMachine& machine : machines) {
        if (machine.state != MachineState::Ok) {
            // A missing or unreadable file's problem names it already.
            leftOut.push_back(machine.state == MachineState::Failed ? machine.path + ": " + machine.problem
                                                                    : machine.problem);
            continue;
        }
        const std::optional<std::string> kind = kindOf(machine, givenKind);
        if (!kind) {
            leftOut.push_back(machine.path + ": its fingerprint names no processor and core count (give --kind)");
            continue;
        }
        auto found = std::find_if(reference.kinds.begin(), reference.kinds.end(),
                                  [&](const ReferenceKind& known) { return known.kind == *kind; });
        if (found == reference.kinds.end()) {
            reference.kinds.push_back({*kind, {}, {}});
            ofKind.emplace_back();
            found = reference.kinds.end() - 1;
        }
        found->machines.push_back(machine.label);
        ofKind[static_cast<size_t>(found - reference.kinds.begin())].push_back(&machine);
    }
    for (size_t k = 0; k < reference.kinds.size(); ++k) {
        // The cases, in the order the kind's files first name them; a case
        // only counts where a machine has a median of it.
        std::vector<CaseSpec> specs;
        for (const FleetMachine* machine : ofKind[k]) {
            for (const CaseSummary& summary : machine->results.cases) {
                const bool known = std::any_of(specs.begin(), specs.end(),
                                               [&](const CaseSpec& spec) { return sameCase(spec, summary.spec); });
                if (!known && summary.median) {
                    specs.push_back(summary.spec);
                }
            }
        }
        for (const CaseSpec& spec : specs) {
            reference.kinds[k].cases.push_back(referenceCaseOf(spec, ofKind[k], floorPercent, spreadFactor));
        }
        if (specs.empty()) {
            for (const FleetMachine* machine : ofKind[k]) {
                leftOut.push_back(machine->path + ": no case with a figure");
            }
        }
    }
    // A kind without a case would pass every machine of it.
    reference.kinds.erase(std::remove_if(reference.kinds.begin(), reference.kinds.end(),
                                         [](const ReferenceKind& kind) { return kind.cases.empty(); }),
                          reference.kinds.end());
    return reference;
}

std::string referenceTable(const Reference& reference)
{
    char line[512];
    size_t machines = 0;
    for (const ReferenceKind& kind : reference.kinds) {
        machines += kind.machines.size();
    }
    std::snprintf(line, sizeof line,
                  "reference of %zu kind(s) from %zu machines; value: the median of the machines' medians; "
                  "band: the larger of %s %% and %s x the spread\n",
                  reference.kinds.size(), machines, fixed(reference.floorPercent, 1).c_str(),
                  fixed(reference.spreadFactor, 2).c_str());
    std::string table = line;
    for (const ReferenceKind& kind : reference.kinds) {
        table += "\nkind " + kind.kind + ":";
        for (const std::string& label : kind.machines) {
            table += " " + label;
        }
        table += "\n";
        std::snprintf(line, sizeof line, "%-17s %-8s %8s %6s %12s %9s %7s\n", "case", "unit", "machines", "runs",
                      "value", "spread %", "band %");
        table += line;
        for (const ReferenceCase& c : kind.cases) {
            std::snprintf(line, sizeof line, "%-17s %-8s %8d %6d %12s %9s %7s\n", caseName(c.spec).c_str(),
                          unitName(c.spec.test), c.machines, c.runs, fixed(c.value, 1).c_str(),
                          fixed(c.spreadPercent, 1).c_str(), fixed(c.bandPercent, 1).c_str());
            table += line;
        }
    }
    return table;
}

} // namespace host_tool
