#pragma once
// A reference of healthy machines: per kind of machine (processor model and
// core count, or a name the admin gives) and per case the figure a healthy
// machine of that kind gives and the band around it that a health check
// holds every machine of the kind to.
#include "host_tool/analysis/fleet.h"

#include <optional>
#include <string>
#include <vector>

namespace host_tool {

struct ReferenceCase {
    CaseSpec spec;
    double value = 0;         // the median of the machines' medians
    double spreadPercent = 0; // the farthest machine's median from the value
    double bandPercent = 0;   // the larger of the floor and the spread times the factor, at most 100
    int machines = 0;         // machines with a median of the case
    int runs = 0;             // their runs' final figures
};

struct ReferenceKind {
    std::string kind;
    std::vector<std::string> machines; // the labels of the machines it came from
    std::vector<ReferenceCase> cases;
};

struct Reference {
    double floorPercent = 5;
    double spreadFactor = 1.5;
    std::vector<ReferenceKind> kinds;
};

// "AMD EPYC 7763 64-Core Processor, 128 cores": the processor's name and its
// logical cores from the file's fingerprint; nothing where it names neither.
std::optional<std::string> machineKind(const ResultsFile& results);

// The kind of a machine: the name given (not empty), else its fingerprint's.
std::optional<std::string> kindOf(const FleetMachine& machine, const std::string& givenKind);

// The low and high ends of a case's band.
double bandLow(const ReferenceCase& reference);
double bandHigh(const ReferenceCase& reference);

// The reference of the usable machines, grouped by kind in the order the
// files first name each. A machine whose file is missing, unreadable, failed
// or stopped, or that has no kind, is left out and named in leftOut with why.
Reference buildReference(const std::vector<FleetMachine>& machines, const std::string& givenKind,
                         double floorPercent, double spreadFactor, std::vector<std::string>& leftOut);

std::string referenceTable(const Reference& reference);

} // namespace host_tool
