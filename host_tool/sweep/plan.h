#pragma once
// The plan of a run: from the test, set and size words of its settings to
// the cases the sweep runs, in order: tests CPU, CACHE, RAM; then sets SSE,
// SSE2, 3DNow!; then sizes ascending.
#include "host_tool/model/cases.h"
#include "host_tool/sweep/run_settings.h"

#include <functional>
#include <string>
#include <vector>

namespace host_tool {

// Asked for the sets "all" means: those the module accepts on this
// processor (see probeSets). False with a message when it cannot tell.
using SetProbe = std::function<bool(std::vector<InstructionSet>& accepted, std::string& error)>;

// False with a message for a size word that names no size, a test left
// without a size, a size no chosen test has, a module that accepts no set, or
// --until-cv with fewer than three repetitions or a maximum below them.
//
// Every case runs with every count of settings.copyCounts, the counts
// right after each other.
bool planRun(const RunSettings& settings, const SetProbe& acceptedSets, std::vector<CaseSpec>& cases,
             std::string& error);

// Fills settings.copyCounts and settings.coreOrder from --copies, --cores
// and --core on a machine of this topology (its usable cores). False with
// a message for a count above the cores there are to take (or named by
// --cores), a --cores core the process may not run on, or --core beside
// --cores or a count above 1. Without --cores and --core, one copy alone
// runs unpinned and several take the default order.
//
// With --load, the probe and its most loaders take cores of their own in
// the same order: false with a message when there are fewer usable cores
// than the most loaders and one.
bool planCopies(RunSettings& settings, const Topology& topology, std::string& error);

// Fills settings.loadCounts and settings.loadSizeKb from --load and
// --load-size, defaultSizeKb where --load-size is not given. False with a
// message for a count that is none, a size that is no RAM size, or
// --load-size without --load.
bool planLoad(RunSettings& settings, int defaultSizeKb, std::string& error);

// The memory a case's copies need: each its buffer and what the process
// itself takes; a loaded LAT case's loaders too.
long long memoryNeededKb(const CaseSpec& spec);

// A case that was not run because its copies' buffers do not fit in the
// memory the system has available.
struct SkippedCase {
    CaseSpec spec;
    long long neededKb = 0;
    long long availableKb = 0;
};

// Moves the cases whose memoryNeededKb is above nine tenths of availableKb
// (left to the system and whatever else runs) from cases to skipped.
void skipCasesBeyondMemory(std::vector<CaseSpec>& cases, long long availableKb, std::vector<SkippedCase>& skipped);

} // namespace host_tool
