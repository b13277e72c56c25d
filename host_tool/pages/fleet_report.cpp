#include "host_tool/pages/fleet_report.h"

#include "host_tool/base/number_format.h"
#include "host_tool/pages/html_text.h"
#include "host_tool/pages/svg_chart.h"

#include <map>

namespace host_tool {

namespace {

double lowestRatio(const Fleet& fleet)
{
    return 1.0 - fleet.thresholdPercent / 100.0;
}

const CaseSummary* caseOf(const FleetMachine& machine, const CaseSpec& spec)
{
    for (const CaseSummary& summary : machine.results.cases) {
        if (sameCase(summary.spec, spec) && summary.median) {
            return &summary;
        }
    }
    return nullptr;
}

std::string badge(MachineState state)
{
    return "<span class=\"badge\">" + std::string(machineStateName(state)) + "</span>";
}

std::string summaryHtml(const Fleet& fleet)
{
    std::map<MachineState, int> counts;
    for (const FleetMachine& machine : fleet.machines) {
        ++counts[machine.state];
    }
    std::string html = "<div class=\"summary\"><div><b>" + std::to_string(fleet.machines.size())
                       + "</b> machines</div><div><b>" + std::to_string(fleet.cases.size()) + "</b> cases</div>";
    for (MachineState state : {MachineState::Ok, MachineState::Flagged, MachineState::Failed, MachineState::Missing,
                               MachineState::Unreadable}) {
        if (counts[state] > 0 || state == MachineState::Flagged) {
            html += "<div class=\"" + stateClass(state) + "\"><b>" + std::to_string(counts[state]) + "</b> "
                    + badge(state) + "</div>";
        }
    }
    html += "<div>slow: a case below <b>" + fixed(lowestRatio(fleet), 3) + "</b> of the fleet's median (threshold "
            + exactNumber(fleet.thresholdPercent) + " %)</div></div>\n";
    if (fleet.builds.size() > 1) {
        std::string builds;
        for (const std::string& build : fleet.builds) {
            builds += (builds.empty() ? "" : "; ") + (build.empty() ? std::string("not named") : build);
        }
        html += "<div class=\"warn\"><b>the files come from " + std::to_string(fleet.builds.size())
                + " builds of tarne_host</b>" + htmlEscaped(builds) + "</div>\n";
    }
    return html;
}

// The machines that are not ok: why, the cases where a slow one is below the
// threshold, and what its fingerprint shows that differs from the majority.
std::string flaggedHtml(const Fleet& fleet)
{
    std::string rows;
    for (size_t m = 0; m < fleet.machines.size(); ++m) {
        const FleetMachine& machine = fleet.machines[m];
        if (machine.state == MachineState::Ok) {
            continue;
        }
        std::string below;
        for (const FleetCase& fleetCase : fleet.cases) {
            if (fleetCase.ratio[m] && *fleetCase.ratio[m] < lowestRatio(fleet)) {
                below += (below.empty() ? "" : ", ") + htmlEscaped(caseName(fleetCase.spec)) + "&nbsp;<span class=\"low\">"
                         + fixed(*fleetCase.ratio[m], 3) + "</span>";
            }
        }
        std::string reasons;
        for (const std::string& reason : machine.reasons) {
            reasons += "<div>" + htmlEscaped(reason) + "</div>";
        }
        if (machine.state == MachineState::Flagged && reasons.empty()) {
            reasons = "<i>no fingerprint fact differs from the majority</i>";
        }
        rows += "<tr class=\"machine " + stateClass(machine.state) + "\" data-machine=\"" + htmlEscaped(machine.label)
                + "\"><td>" + htmlEscaped(machine.label) + "</td><td>" + htmlEscaped(machine.results.host)
                + "</td><td>" + badge(machine.state) + "</td><td class=\"why\">" + below
                + htmlEscaped(machine.problem) + "</td><td class=\"why\">" + reasons + "</td></tr>\n";
    }
    if (rows.empty()) {
        return "<p class=\"ok-note\">Every machine is within the threshold in every case.</p>\n";
    }
    return "<table class=\"flagged\">\n<thead><tr><th>machine</th><th>host</th><th>state</th>"
           "<th>cases below the threshold (ratio to the fleet's median), or the problem</th>"
           "<th>fingerprint facts that differ from the majority</th></tr></thead>\n<tbody>\n"
           + rows + "</tbody>\n</table>\n";
}

std::string stripsHtml(const Fleet& fleet)
{
    StripChart chart;
    chart.title = "per case every machine's median; solid line: the fleet's median; dashed: the threshold";
    for (const FleetCase& fleetCase : fleet.cases) {
        StripRow row;
        row.label = caseName(fleetCase.spec);
        row.unit = unitName(fleetCase.spec.test);
        row.centre = fleetCase.median;
        if (fleetCase.median) {
            row.limit = *fleetCase.median * speedRatio(fleetCase.spec.test, lowestRatio(fleet));
        }
        for (size_t m = 0; m < fleet.machines.size(); ++m) {
            const FleetMachine& machine = fleet.machines[m];
            const CaseSummary* summary = caseOf(machine, fleetCase.spec);
            if (summary == nullptr) {
                continue;
            }
            const std::string note = machine.label + " (" + machineStateName(machine.state) + "): median "
                                     + figureText(summary->median) + " " + unitName(fleetCase.spec.test)
                                     + (fleetCase.ratio[m] ? ", ratio " + fixed(*fleetCase.ratio[m], 3) : "");
            const bool below = fleetCase.ratio[m] && *fleetCase.ratio[m] < lowestRatio(fleet);
            if (machine.state == MachineState::Flagged) {
                // Slow somewhere: marked in every row, named where it is below.
                row.marked.push_back({*summary->median, below ? machine.label : "", stateClass(machine.state), note});
            } else if (machine.state == MachineState::Failed) {
                row.marked.push_back({*summary->median, machine.label, stateClass(machine.state), note});
            } else {
                row.plain.push_back(*summary->median);
            }
        }
        chart.rows.push_back(row);
    }
    return "<p>Each dot is one machine's median; <span class=\"low\">red</span>: a slow machine, named in the "
           "cases where it is below the threshold; a ring: a machine whose sweep failed (it counts for no "
           "median). Each row has an axis of its own, in its unit.</p>\n"
           + svgStripChart(chart);
}

std::string casesHtml(const Fleet& fleet)
{
    std::string html = "<table class=\"fleet-cases\">\n<thead><tr><th>case</th><th>unit</th>"
                       "<th class=\"n\">machines</th><th class=\"n\">fleet median</th><th class=\"n\">lowest ratio</th>"
                       "<th>on</th><th class=\"n\">slow here</th></tr></thead>\n<tbody>\n";
    for (const FleetCase& fleetCase : fleet.cases) {
        std::optional<double> lowest;
        std::string where = "-";
        int slow = 0;
        for (size_t m = 0; m < fleet.machines.size(); ++m) {
            if (fleetCase.ratio[m] && (!lowest || *fleetCase.ratio[m] < *lowest)) {
                lowest = fleetCase.ratio[m];
                where = fleet.machines[m].label;
            }
            slow += fleetCase.ratio[m] && *fleetCase.ratio[m] < lowestRatio(fleet) ? 1 : 0;
        }
        html += "<tr class=\"case\" data-case=\"" + htmlEscaped(caseName(fleetCase.spec)) + "\"><td>"
                + htmlEscaped(caseName(fleetCase.spec)) + "</td><td>" + unitName(fleetCase.spec.test)
                + "</td><td class=\"n\">" + std::to_string(fleetCase.machines) + "</td><td class=\"n\">"
                + figureText(fleetCase.median) + "</td><td class=\"n\">" + fixedOrDash(lowest, 3) + "</td><td>"
                + htmlEscaped(where) + "</td><td class=\"n\">" + std::to_string(slow) + "</td></tr>\n";
    }
    return html + "</tbody>\n</table>\n";
}

// Folded away: a table of machines x cases is long, and it is not printed.
std::string matrixHtml(const Fleet& fleet)
{
    std::string html = "<details><summary>every machine's ratio to the fleet's median in every case ("
                       + std::to_string(fleet.machines.size()) + " machines x " + std::to_string(fleet.cases.size())
                       + " cases)</summary>\n<table class=\"matrix\">\n<thead><tr><th>machine</th><th>state</th>";
    for (const FleetCase& fleetCase : fleet.cases) {
        html += "<th class=\"n\">" + htmlEscaped(caseName(fleetCase.spec)) + "</th>";
    }
    html += "</tr></thead>\n<tbody>\n";
    for (size_t m = 0; m < fleet.machines.size(); ++m) {
        const FleetMachine& machine = fleet.machines[m];
        html += "<tr class=\"" + stateClass(machine.state) + "\"><td>" + htmlEscaped(machine.label) + "</td><td>"
                + machineStateName(machine.state) + "</td>";
        for (const FleetCase& fleetCase : fleet.cases) {
            const std::optional<double>& ratio = fleetCase.ratio[m];
            html += std::string(ratio && *ratio < lowestRatio(fleet) ? "<td class=\"n low\">" : "<td class=\"n\">")
                    + fixedOrDash(ratio, 3) + "</td>";
        }
        html += "</tr>\n";
    }
    return html + "</tbody>\n</table>\n</details>\n";
}

} // namespace

std::string stateClass(MachineState state)
{
    return std::string("state-") + machineStateName(state);
}

std::vector<ReportSection> fleetSections(const Fleet& fleet)
{
    return {
        {"summary", "", summaryHtml(fleet)},
        {"flagged", "Machines that need a look", flaggedHtml(fleet)},
        {"strips", "Every machine, case by case", stripsHtml(fleet)},
        {"cases", "Cases", casesHtml(fleet) + matrixHtml(fleet)},
    };
}

} // namespace host_tool
